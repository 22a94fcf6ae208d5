// The Windows backend of SystemFiles: the files (host paths are this machine's own) and the
// local clock, without the desktop, the sound and the message boxes.

#include "platform/system_files.h"

#include "platform/win32/win32_clock.h"
#include "platform/win32/win32_files.h"

namespace vexa::platform {

struct SystemFiles::Parts {
  std::unique_ptr<FileSystem> files = win32::MakeWin32FileSystem();
  win32::Win32Clock clock;
};

SystemFiles::SystemFiles() : parts_(std::make_unique<Parts>()) {}

SystemFiles::~SystemFiles() = default;

FileSystem& SystemFiles::HostFiles() { return *parts_->files; }

FileSystem& SystemFiles::NativeFiles() { return *parts_->files; }

Clock& SystemFiles::LocalClock() { return parts_->clock; }

}  // namespace vexa::platform
