// The Windows backend of the system platform: host paths are this machine's own paths, reports
// are MessageBoxA boxes, the instance lock is a named mutex of the host folder, and a display is
// always there.

#include "platform/system_platform.h"

#include "platform/win32/win32_app_info.h"
#include "platform/win32/win32_clock.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_error_output.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_folder_watch.h"
#include "platform/win32/win32_instance_lock.h"
#include "platform/win32/win32_message_box.h"
#include "platform/win32/win32_process.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_stop_requests.h"
#include "platform/win32/win32_volume.h"

namespace vexa::platform {
namespace {

// Every Windows session has its desktop: windows can always be shown.
class Win32DisplayProbe : public DisplayProbe {
 public:
  bool Present() override { return true; }
  Status Check() override { return {}; }
};

}  // namespace

struct SystemPlatform::Parts {
  std::unique_ptr<FileSystem> files = win32::MakeWin32FileSystem();
  // Host paths are this machine's own: one watcher serves both views.
  std::unique_ptr<FolderWatcher> folders = win32::MakeWin32FolderWatcher();
  win32::Win32Clock clock;
  win32::Win32MessageBoxes messages;
  win32::Win32AppInfo app;
  win32::Win32InstanceLock instance;
  win32::Win32Processes processes;
  win32::Win32Registry registry;
  std::unique_ptr<Desktop> desktop = win32::MakeWin32Desktop();
  std::unique_ptr<Volume> volume = win32::MakeWinmmVolume();
  Win32DisplayProbe display;
  win32::Win32ErrorOutput errors;
};

StopRequests& ProcessStopRequests() {
  static win32::Win32StopRequests stop;
  return stop;
}

SystemPlatform::SystemPlatform() : parts_(std::make_unique<Parts>()) {}

SystemPlatform::~SystemPlatform() = default;

Platform SystemPlatform::View() {
  return Platform{*parts_->files,  parts_->clock,     parts_->messages,      parts_->instance,
                  parts_->app,     parts_->processes, parts_->registry,      *parts_->desktop,
                  *parts_->volume, parts_->display,   ProcessStopRequests(), *parts_->files,
                  parts_->errors};
}

// On Windows the host's paths are this machine's: one file system serves both.
FileSystem& SystemPlatform::NativeFiles() { return *parts_->files; }

FolderWatcher& SystemPlatform::HostFolderWatcher() { return *parts_->folders; }

FolderWatcher& SystemPlatform::NativeFolderWatcher() { return *parts_->folders; }

}  // namespace vexa::platform
