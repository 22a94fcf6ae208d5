#include "ui/system_info.h"

#include <optional>

#include "base/program_title.h"

namespace vexa {
namespace {

constexpr std::size_t kValueBufferSize = 1024;

// The tool's path, or nullopt when the registry names none that can be used.
std::optional<std::string> SysInfoPath(const SysInfoServices& services) {
  std::string path;
  Result<KeyValue> read = GetKeyValue(services.registry, platform::registry::kLocalMachine,
                                      "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH", path);
  if (!read.ok()) return std::nullopt;
  // The tool's path is started as it stands, without an existence check; an empty one (a
  // value of another type reads as nothing) cannot be started.
  if (*read == KeyValue::kRead)
    return path.empty() ? std::nullopt : std::optional<std::string>(path);

  read = GetKeyValue(services.registry, platform::registry::kLocalMachine,
                     "SOFTWARE\\Microsoft\\Shared Tools Location", "MSINFO", path);
  if (!read.ok() || *read == KeyValue::kNone) return std::nullopt;
  path += "\\MSINFO32.EXE";
  if (!services.files.IsFile(path)) return std::nullopt;
  return path;
}

// The decimal text of the number held in the value's bytes, least significant first.
std::string NumberText(std::string_view bytes) {
  std::uint64_t number = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) {
    number = (number << 8) | static_cast<unsigned char>(bytes[i]);
  }
  return std::to_string(number);
}

}  // namespace

Result<KeyValue> GetKeyValue(platform::Registry& registry, std::uint32_t root,
                             std::string_view key_name, std::string_view value_name,
                             std::string& value) {
  auto key = registry.OpenKey(root, key_name);
  if (!key.ok()) {
    value.clear();
    return KeyValue::kNone;
  }
  Result<platform::RegistryValue> read = (*key)->QueryValue(value_name);
  if (!read.ok() || read->data.size() > kValueBufferSize) {
    value.clear();
    return KeyValue::kNone;
  }
  std::string_view kept = read->data;
  if (kept.empty()) return Error{ErrorKind::kInvalid, "the registry value has no bytes"};
  if (kept.back() == '\0') kept.remove_suffix(1);
  if (read->type == platform::registry::kTypeString) value = std::string(kept);
  if (read->type == platform::registry::kTypeDword) value = NumberText(kept);
  return KeyValue::kRead;
}

void StartSysInfo(const SysInfoServices& services) {
  if (std::optional<std::string> path = SysInfoPath(services)) {
    platform::StartRequest request;
    request.program = *path;
    request.show_state = 1;
    request.detached = true;  // the tool runs on; nothing waits for it
    if (services.processes.Start(request).ok()) return;
  }
  services.messages.Show(kSysInfoUnavailable, kProgramTitle, platform::box::kOkOnly);
}

}  // namespace vexa
