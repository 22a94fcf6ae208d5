# Cross build for 32-bit Linux (i686) with Debian's g++-i686-linux-gnu, for the portable test
# tree of scripts/test-i686: 32-bit size_t, pointers and alignment, and the scan's portable sieve,
# under test on a machine whose kernel runs 64-bit programs only. The tests run under qemu's user
# mode emulation, with the i686 C library of the cross toolchain.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The floating-point model of the x86 Windows build (toolchain-mingw-i686.cmake): SSE2 registers,
# each operation rounded to its own type, never the x87 unit's 80-bit registers. The index
# record's floats are then the bytes that the Windows program writes.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

# Tests run the programs under qemu, with the cross toolchain's loader and libraries. The library
# path is set as well: the loader would otherwise take the libraries that the host's cache names,
# and where 32-bit Wine is installed those are the host's own i386 C library, of another build
# than the cross loader, with which a program hangs as soon as it starts a thread.
# The emulator is VEXA_I386_EMULATOR when the cache has it (scripts/test-i686 gives the qemu 10
# that scripts/qemu-x86 fetches), else Debian's qemu-i386-static.
if(NOT VEXA_I386_EMULATOR)
  set(VEXA_I386_EMULATOR qemu-i386-static)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${VEXA_I386_EMULATOR} -L /usr/i686-linux-gnu -E LD_LIBRARY_PATH=/usr/i686-linux-gnu/lib)
