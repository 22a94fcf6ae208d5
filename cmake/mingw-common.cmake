# What the two mingw-w64 toolchain files share; each sets CMAKE_SYSTEM_PROCESSOR,
# VEXA_MINGW_TRIPLET and VEXA_WINDOWS_VERSION (the oldest Windows it runs on, as _WIN32_WINNT
# numbers it) first. The POSIX thread model (the "-posix" compilers): the win32 model has
# no std::thread or std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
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
# The headers declare only what the oldest Windows of the build has, so that a call of a newer
# function fails to compile (scripts/build-windows checks the programs' imports too). The
# backend names the ANSI ("A") functions itself, so UNICODE stays undefined.
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=${VEXA_WINDOWS_VERSION} -DWINVER=${VEXA_WINDOWS_VERSION}")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=${VEXA_WINDOWS_VERSION} -DWINVER=${VEXA_WINDOWS_VERSION}")
