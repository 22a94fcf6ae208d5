# Cross build for 32-bit Windows (i686) with Debian's mingw-w64 compilers (scripts/deps-windows).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VEXA_MINGW_TRIPLET i686-w64-mingw32)
# The x86 programs start on Windows XP SP3 (see platform/win32/win32_xp_imports.cpp).
set(VEXA_WINDOWS_VERSION 0x0501)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
# The executable files say so: Windows 5.1 (XP) for the system and the subsystem.
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT
       " -Wl,--major-os-version,5,--minor-os-version,1"
       " -Wl,--major-subsystem-version,5,--minor-subsystem-version,1")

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
