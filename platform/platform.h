#pragma once
// The set of platform services one run of the program uses. A non-owning view: the program's
// main owns the system backend (or a test owns the fakes) and start-up hands each part the few
// services it uses.

#include "platform/app_info.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/display.h"
#include "platform/error_output.h"
#include "platform/files.h"
#include "platform/instance_lock.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/stop_requests.h"
#include "platform/volume.h"

namespace vexa::platform {

struct Platform {
  FileSystem& files;
  Clock& clock;
  MessageBoxes& messages;
  InstanceLock& instance;
  AppInfo& app;
  Processes& processes;
  Registry& registry;
  Desktop& desktop;
  Volume& volume;
  DisplayProbe& display;
  StopRequests& stop;
  // Files named by this machine's own paths (a batch import's list), where `files` names them
  // by the host's Windows paths.
  FileSystem& native_files;
  ErrorOutput& errors;
};

}  // namespace vexa::platform
