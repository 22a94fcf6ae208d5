# Cross build for 64-bit Windows with Debian's mingw-w64 compilers (scripts/deps-windows).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VEXA_MINGW_TRIPLET x86_64-w64-mingw32)
# The x64 programs start on Windows 7.
set(VEXA_WINDOWS_VERSION 0x0601)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# Tests run the programs under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine64)
