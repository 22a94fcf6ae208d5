#pragma once
// The About box's way to the system information tool: its location is looked up in the
// machine's registry, and the tool is started as a program of its own.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace vexa {

inline constexpr std::string_view kSysInfoUnavailable =
    "System Information Is Unavailable At This Time";

// The services the way to the system information tool uses.
struct SysInfoServices {
  platform::Registry& registry;
  platform::FileSystem& files;
  platform::Processes& processes;
  platform::MessageBoxes& messages;
};

// What GetKeyValue found: the value read, or none that can be read (the key or the value is
// missing, cannot be read or is longer than 1024 bytes).
enum class KeyValue { kRead, kNone };

// Reads the value value_name of the key key_name under root into value: kRead when it was
// read; kNone, with value empty, when there is none that can be read. A string value gives its
// text (without the terminating zero byte), a 32-bit value its number in decimal; a value of
// any other type leaves value as it came in (and is kRead). A value of no bytes at all is an
// error, not an answer. The key is opened for reading only and closed before returning.
Result<KeyValue> GetKeyValue(platform::Registry& registry, std::uint32_t root,
                             std::string_view key_name, std::string_view value_name,
                             std::string& value);

// Starts the system information tool named by the registry, or says that it is unavailable.
// The tool's own path is started as it stands; a folder found instead must hold MSINFO32.EXE.
void StartSysInfo(const SysInfoServices& services);

}  // namespace vexa
