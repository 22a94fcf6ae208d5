// hold-file-win32 FILE MILLISECONDS
// Opens FILE (which must exist) for reading without sharing it (share mode 0), as a virus
// scanner, a backup agent or the host may hold a file for a moment: until it closes it, every
// other open of the file fails with a sharing violation. Writes "held" and a line end to its
// output once it holds the file, so that a script knows when to start the program under test,
// keeps the file for MILLISECONDS, then closes it, writes "released" and exits 0.
// Exit 2 for a wrong command line, 1 when the file cannot be opened.

#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hold-file-win32 FILE MILLISECONDS\n");
    return 2;
  }
  char* end = nullptr;
  const unsigned long milliseconds = std::strtoul(argv[2], &end, 10);
  if (end == argv[2] || *end != '\0' || milliseconds >= INFINITE) {
    std::fprintf(stderr, "hold-file-win32: not a number of milliseconds: %s\n", argv[2]);
    return 2;
  }
  HANDLE file =
      CreateFileA(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold-file-win32: cannot open %s (Windows error %lu)\n", argv[1],
                 GetLastError());
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  Sleep(static_cast<DWORD>(milliseconds));
  CloseHandle(file);
  std::printf("released\n");
  std::fflush(stdout);
  return 0;
}
