// The Windows backend of the system platform: host paths are this machine's own paths, reports
// are MessageBoxA boxes, and the instance lock is a named mutex of the host folder.

#include "platform/system_platform.h"

#include "base/ansi_text.h"
#include "platform/win32/win32_app_info.h"
#include "platform/win32/win32_clock.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_instance_lock.h"
#include "platform/win32/win32_message_box.h"
#include "platform/win32/win32_process.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_volume.h"

namespace vexa::platform {
namespace {

// The host installation the instance lock stands for, found as start-up finds the host folder:
// the program's own folder when its path names WINNER90, else the standard installation.
std::string HostFolderForLock(const std::string& executable_dir) {
  if (UpperAnsiText(executable_dir).find("WINNER90") != std::string::npos) return executable_dir;
  return "C:\\Winner90";
}

}  // namespace

struct SystemPlatform::Parts {
  std::unique_ptr<FileSystem> files = win32::MakeWin32FileSystem();
  win32::Win32Clock clock;
  win32::Win32MessageBoxes messages;
  win32::Win32AppInfo app;
  win32::Win32InstanceLock instance{HostFolderForLock(app.ExecutableDir())};
  win32::Win32Processes processes;
  win32::Win32Registry registry;
  std::unique_ptr<Desktop> desktop = win32::MakeWin32Desktop();
  std::unique_ptr<Volume> volume = win32::MakeWinmmVolume();
};

SystemPlatform::SystemPlatform() : parts_(std::make_unique<Parts>()) {}

SystemPlatform::~SystemPlatform() = default;

Platform SystemPlatform::View() {
  return Platform{*parts_->files,   parts_->clock,    parts_->messages,
                  parts_->instance, parts_->app,      parts_->processes,
                  parts_->registry, *parts_->desktop, *parts_->volume};
}

// On Windows the host's paths are this machine's: one file system serves both.
FileSystem& SystemPlatform::NativeFiles() { return *parts_->files; }

}  // namespace vexa::platform
