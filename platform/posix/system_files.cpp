// The POSIX backend of SystemFiles: host paths through the Wine prefix, native paths as they
// stand, and the local clock. Kept apart from the rest of the system platform so that a program
// linking only this pulls in none of the display's or the sound's code.

#include "platform/system_files.h"

#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/wine_paths.h"

namespace vexa::platform {

struct SystemFiles::Parts {
  std::unique_ptr<FileSystem> host_files =
      posix::MakeHostFileSystem(posix::WinePaths::FromEnvironment());
  std::unique_ptr<FileSystem> native_files = posix::MakeNativeFileSystem();
  posix::PosixClock clock;
};

SystemFiles::SystemFiles() : parts_(std::make_unique<Parts>()) {}

SystemFiles::~SystemFiles() = default;

FileSystem& SystemFiles::HostFiles() { return *parts_->host_files; }

FileSystem& SystemFiles::NativeFiles() { return *parts_->native_files; }

Clock& SystemFiles::LocalClock() { return parts_->clock; }

}  // namespace vexa::platform
