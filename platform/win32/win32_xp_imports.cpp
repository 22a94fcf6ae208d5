// What lets the x86 programs start on Windows XP SP3. Windows refuses to start a program that
// imports a function its DLL lacks, and XP's kernel32 has no GetTickCount64 (Vista brought
// it), which the compiler's static thread library (winpthreads: std::thread, std::mutex and
// the condition variables stand on it) calls for its timed waits. The program's own code calls
// only what XP has: the i686 build sees the headers at the XP API level (_WIN32_WINNT 0x0501).
//
// A call of an imported function goes through a pointer that the import library defines and
// the loader fills in: __imp__GetTickCount64@0 on i686. This file defines that pointer itself,
// pointing at TickCount64 below, so that the linker takes it instead of the import library's
// and the program imports no GetTickCount64 at all. The other ways would cost more: the win32
// thread model of the compiler has no std::thread or std::mutex, and a build without threads
// would change the programs for the sake of one call. CMake links this file into every i686
// program; the x64 programs need Windows 7, which has GetTickCount64.

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "platform/win32/win32_tick_count.h"

namespace {

std::atomic<std::uint64_t> last_count{0};

// GetTickCount64 made of GetTickCount, counting its wraps (NextTickCount64); the last count is
// shared by every thread, so that the count never goes back.
ULONGLONG WINAPI TickCount64() {
  std::uint64_t last = last_count.load();
  while (true) {
    const std::uint64_t next = vexa::platform::win32::NextTickCount64(last, GetTickCount());
    if (next == last || last_count.compare_exchange_weak(last, next)) return next;
  }
}

}  // namespace

// The import's pointer, under the name that the import library would give it.
extern "C" {
extern ULONGLONG(WINAPI* const kGetTickCount64Import)() __asm__("__imp__GetTickCount64@0");
__attribute__((used)) ULONGLONG(WINAPI* const kGetTickCount64Import)() = TickCount64;
}
