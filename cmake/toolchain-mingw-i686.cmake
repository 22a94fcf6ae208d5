# Cross build for 32-bit Windows (i686) with Debian's mingw-w64 compilers (scripts/deps-windows).
# The POSIX thread model (the "-posix" compilers): the win32 model has no std::thread or
# std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VEXA_MINGW_TRIPLET i686-w64-mingw32)

set(CMAKE_C_COMPILER ${VEXA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEXA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VEXA_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${VEXA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's runtime (libgcc, libstdc++, winpthread) linked into each program, so that an
# .exe imports system DLLs only and runs copied anywhere on its own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# The Windows 7 API level. The backend names the ANSI ("A") functions itself, so UNICODE stays
# undefined.
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0601 -DWINVER=0x0601")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0601 -DWINVER=0x0601")
# Tests run the programs under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# Floating point in SSE2 registers, not the x87 unit that i686 uses by default. The x87 unit
# computes in 80-bit registers and rounds to float or double only when a value is stored, so
# whether a result is rounded once or twice depends on where the optimiser spills it: a float
# of an index record could then differ in its last bit from the x86_64 build (which always uses
# SSE2) and from the Linux build. With SSE2 every operation rounds to its own type as on the
# other builds, and the record bytes are the same everywhere. Every processor that runs a
# supported Windows has SSE2.
# Windows keeps a 32-bit thread's stack aligned to 4 bytes only, so functions that the system
# calls (window procedures, thread starts) realign it before SSE code spills to it.
set(CMAKE_C_FLAGS_INIT "${CMAKE_C_FLAGS_INIT} -msse2 -mfpmath=sse -mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_CXX_FLAGS_INIT} -msse2 -mfpmath=sse -mstackrealign")
