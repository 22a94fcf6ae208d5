#include "platform/win32/win32_registry.h"

#include <windows.h>

#include <string>

#include "platform/win32/win32_errors.h"

namespace vexa::platform::win32 {
namespace {

class Win32RegistryKey : public RegistryKey {
 public:
  explicit Win32RegistryKey(HKEY key) : key_(key) {}
  ~Win32RegistryKey() override { RegCloseKey(key_); }
  Win32RegistryKey(const Win32RegistryKey&) = delete;
  Win32RegistryKey& operator=(const Win32RegistryKey&) = delete;

  Result<RegistryValue> QueryValue(std::string_view name) override {
    if (name.find('\0') != std::string_view::npos) {
      return WindowsError(ERROR_FILE_NOT_FOUND, name);
    }
    const std::string value_name(name);
    std::string data(256, '\0');
    // The size can change between two calls, when another program writes the value.
    for (int attempt = 0; attempt < 8; ++attempt) {
      DWORD type = REG_NONE;
      DWORD size = static_cast<DWORD>(data.size());
      LONG rc = RegQueryValueExA(key_, value_name.c_str(), nullptr, &type,
                                 reinterpret_cast<BYTE*>(data.data()), &size);
      if (rc == ERROR_MORE_DATA) {
        data.resize(static_cast<std::size_t>(size) + 2);
        continue;
      }
      if (rc != ERROR_SUCCESS) return WindowsError(static_cast<std::uint32_t>(rc), name);
      data.resize(size);
      // A string stored without its terminating zero is handed out with one, as callers expect.
      if ((type == REG_SZ || type == REG_EXPAND_SZ) && (data.empty() || data.back() != '\0')) {
        data.push_back('\0');
      }
      return RegistryValue{static_cast<std::uint32_t>(type), data};
    }
    return WindowsError(ERROR_MORE_DATA, name);
  }

 private:
  HKEY key_;
};

}  // namespace

Result<std::unique_ptr<RegistryKey>> Win32Registry::OpenKey(std::uint32_t root,
                                                            std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return WindowsError(ERROR_FILE_NOT_FOUND, path);
  // The classic root values are the handles themselves, sign-extended on 64-bit Windows.
  HKEY root_key = reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(root)));
  HKEY key = nullptr;
  LONG rc = RegOpenKeyExA(root_key, std::string(path).c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key);
  if (rc != ERROR_SUCCESS) {
    // A root that is not one gives "invalid handle": for the caller, no such key either.
    Error error = WindowsError(static_cast<std::uint32_t>(rc), path);
    if (rc == ERROR_INVALID_HANDLE) error.kind = ErrorKind::kNotFound;
    return error;
  }
  return std::unique_ptr<RegistryKey>(std::make_unique<Win32RegistryKey>(key));
}

}  // namespace vexa::platform::win32
