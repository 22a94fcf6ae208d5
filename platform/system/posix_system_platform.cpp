// The POSIX backend of the system platform: host paths through the Wine prefix, the instance
// lock per host installation, reports as message boxes on the display or else on standard error.

#include "platform/system_platform.h"

#include "platform/alsa/alsa_volume.h"
#include "platform/posix/console_message_box.h"
#include "platform/posix/inotify_folder_watch.h"
#include "platform/posix/posix_app_info.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_error_output.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_instance_lock.h"
#include "platform/posix/posix_process.h"
#include "platform/posix/posix_stop_requests.h"
#include "platform/posix/wine_paths.h"
#include "platform/posix/wine_registry.h"
#include "platform/qt/qt_message_box.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_display_probe.h"

namespace vexa::platform {

// Builds the machine's services once, in one block on the heap, and hands out references to them.
// The constructor makes the block from the Wine paths read from the environment, and View and the
// accessors then only pick services out of it. Members are built in the order they are declared
// and destroyed in reverse, so a member that uses another must stand below it, as registry does
// with native_files. The requests to stop live outside the block, one object for the process.
struct SystemPlatform::Parts {
  explicit Parts(const posix::WinePaths& paths)
      : host_files(posix::MakeHostFileSystem(paths)),
        native_files(posix::MakeNativeFileSystem()),
        host_folders(posix::MakeHostFolderWatcher(paths, posix::StopWakeDescriptor())),
        native_folders(posix::MakeNativeFolderWatcher(posix::StopWakeDescriptor())),
        app(paths),
        instance(paths),
        processes(paths),
        registry(*native_files, paths.prefix()),
        desktop(posix::MakeX11Desktop()),
        volume(posix::MakeAlsaVolume()) {}

  std::unique_ptr<FileSystem> host_files;
  std::unique_ptr<FileSystem> native_files;
  std::unique_ptr<FolderWatcher> host_folders;
  std::unique_ptr<FolderWatcher> native_folders;
  posix::PosixClock clock;
  posix::X11DisplayProbe display{qt::PluginFolder()};
  posix::ConsoleMessageBoxes messages;
  // Real boxes when a display is there (the toolkit starts at the first one), else the lines.
  qt::QtMessageBoxes window_messages{messages, display};
  // Present is asked once, here, and a reference cannot be bound again, so the choice holds for
  // the life of Parts. With a display but a toolkit that fails to start, window_messages still
  // falls back to messages.
  MessageBoxes& shown_messages =
      display.Present() ? static_cast<MessageBoxes&>(window_messages) : messages;
  posix::PosixAppInfo app;
  posix::PosixInstanceLock instance;
  posix::PosixProcesses processes;
  posix::WineRegistry registry;
  std::unique_ptr<Desktop> desktop;
  std::unique_ptr<Volume> volume;
  posix::PosixErrorOutput errors;
};

StopRequests& ProcessStopRequests() {
  // Built at the first call, so a program can watch for requests before any SystemPlatform exists.
  static posix::PosixStopRequests stop;
  return stop;
}

SystemPlatform::SystemPlatform()
    : parts_(std::make_unique<Parts>(posix::WinePaths::FromEnvironment())) {}

// Defined here because unique_ptr needs the complete Parts to delete it.
SystemPlatform::~SystemPlatform() = default;

Platform SystemPlatform::View() {
  // The initialisers go by position, so their order must follow Platform's.
  return Platform{*parts_->host_files, parts_->clock,         parts_->shown_messages,
                  parts_->instance,    parts_->app,           parts_->processes,
                  parts_->registry,    *parts_->desktop,      *parts_->volume,
                  parts_->display,     ProcessStopRequests(), *parts_->native_files,
                  parts_->errors};
}

// The same object that registry reads through and View passes on.
FileSystem& SystemPlatform::NativeFiles() { return *parts_->native_files; }

FolderWatcher& SystemPlatform::HostFolderWatcher() { return *parts_->host_folders; }

FolderWatcher& SystemPlatform::NativeFolderWatcher() { return *parts_->native_folders; }

}  // namespace vexa::platform
