/*
 * Starts child processes and waits for them. A start request is checked, turned into one command
 * line and, if it changes variables, a full environment block; the resulting process handle then
 * belongs to a process object. That object keeps the handle until a wait has read the exit status,
 * and answers from the stored status afterwards.
 */
#include "platform/win32/win32_process.h"

#include <windows.h>

#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "base/ansi_text.h"
#include "platform/win32/win32_errors.h"
#include "platform/windows_command_line.h"

namespace vexa::platform::win32 {
namespace {

class Win32Process : public Process {
 public:
  Win32Process(HANDLE process, DWORD id, bool detached)
      : process_(process), id_(id), detached_(detached) {}
  // Destroying an object whose child still runs blocks without limit until the child ends; a
  // detached child is left running and only its handle is closed.
  ~Win32Process() override {
    // A child that is never waited for is waited for here, unless it lives on its own.
    if (process_ != nullptr && !detached_) (void)Wait();
    // Reached with a handle when the child is detached or the wait above failed, as a successful
    // wait has already closed it and set it to null.
    if (process_ != nullptr) CloseHandle(process_);
  }
  Win32Process(const Win32Process&) = delete;
  Win32Process& operator=(const Win32Process&) = delete;

  Result<int> Wait() override {
    if (process_ == nullptr) return exit_status_;
    if (WaitForSingleObject(process_, INFINITE) != WAIT_OBJECT_0) return LastError();
    DWORD code = 0;
    if (!GetExitCodeProcess(process_, &code)) return LastError();
    CloseHandle(process_);
    process_ = nullptr;
    // The unsigned code is reinterpreted as signed, so 0xFFFFFFFF is reported as -1.
    exit_status_ = static_cast<int>(code);
    return exit_status_;
  }

  Result<WaitOutcome> WaitFor(std::chrono::milliseconds limit) override {
    if (process_ == nullptr) return WaitOutcome::Ended(exit_status_);
    // A limit of 0 only checks whether the child has ended.
    const DWORD waited = WaitForSingleObject(process_, static_cast<DWORD>(limit.count()));
    if (waited == WAIT_TIMEOUT) return WaitOutcome::StillRunning();
    if (waited != WAIT_OBJECT_0) return LastError();
    Result<int> status = Wait();  // ended: returns at once
    if (!status.ok()) return status.error();
    return WaitOutcome::Ended(status.value());
  }

  std::uint64_t Id() const override { return id_; }

 private:
  // Null once the exit status has been stored, which is how later waits know not to ask Windows
  // again.
  HANDLE process_;
  DWORD id_;
  bool detached_;
  int exit_status_ = 0;
};

// Orders names the way Windows sorts an environment block: without regard to case.
struct Caseless {
  bool operator()(const std::string& a, const std::string& b) const {
    return UpperAnsiText(a) < UpperAnsiText(b);
  }
};

}  // namespace

// Merges the changes into the inherited variables and writes the result as NUL-terminated
// "name=value" strings with one more NUL at the end. A null or empty inherited block counts as no
// variables.
std::string EnvironmentBlock(const char* inherited,
                             const std::vector<std::pair<std::string, std::string>>& changes) {
  std::map<std::string, std::string, Caseless> variables;
  std::vector<std::string> hidden;  // "=C:=C:\x": the current folder of each drive, kept first
  for (const char* entry = inherited; entry != nullptr && *entry != '\0';
       entry += std::strlen(entry) + 1) {
    std::string text(entry);
    // The search skips the first character because a drive entry begins with '='. Only the first
    // match splits: "A=b=c" gives the name "A" and the value "b=c".
    std::size_t eq = text.find('=', 1);
    if (text.front() == '=' || eq == std::string::npos) {
      hidden.push_back(text);
    } else {
      variables[text.substr(0, eq)] = text.substr(eq + 1);
    }
  }
  for (const auto& [name, value] : changes) {
    // Assigning alone would keep the old key's spelling. With "Path" inherited and "PATH" changed,
    // erasing first makes the block say "PATH".
    variables.erase(name);
    variables[name] = value;
  }
  std::string block;
  for (const std::string& text : hidden) block.append(text).append(1, '\0');
  for (const auto& [name, value] : variables) {
    block.append(name).append(1, '=').append(value).append(1, '\0');
  }
  // With no entries at all, the block still has to end in two NULs.
  if (block.empty()) block.append(1, '\0');
  block.append(1, '\0');
  return block;
}

Result<std::unique_ptr<Process>> Win32Processes::Start(const StartRequest& request) {
  // A quote would end the quoted first item of the command line early, and a NUL would cut the
  // line short.
  if (request.program.empty() || request.program.find('"') != std::string::npos ||
      request.program.find('\0') != std::string::npos) {
    return Error{ErrorKind::kInvalid, "not a program path: \"" + request.program + "\""};
  }
  std::string command_line = WindowsCommandLine(request.program, request.args);
  // Windows counts the terminating NUL in its limit of 32767 characters, so at most 32766 are left
  // for the text.
  if (command_line.size() >= 32767) {
    return Error{ErrorKind::kInvalid, "the command line is longer than Windows allows"};
  }
  // Stays empty when no variable changes; a null block is then passed and the child inherits this
  // process's environment.
  std::string environment;
  if (!request.environment.empty()) {
    char* inherited = GetEnvironmentStringsA();
    environment = EnvironmentBlock(inherited, request.environment);
    if (inherited != nullptr) FreeEnvironmentStringsA(inherited);
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(request.show_state == 0 ? SW_HIDE : SW_SHOWNORMAL);
  PROCESS_INFORMATION started{};
  // The program comes from the command line's first (quoted) item, so that Windows adds ".exe"
  // and searches for it as it does for a command typed at a prompt.
  if (!CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0,
                      environment.empty() ? nullptr : environment.data(), nullptr, &startup,
                      &started)) {
    return LastError(request.program);
  }
  // Only the process handle is needed from here on, and the process object takes it over.
  CloseHandle(started.hThread);
  return std::unique_ptr<Process>(
      std::make_unique<Win32Process>(started.hProcess, started.dwProcessId, request.detached));
}

}  // namespace vexa::platform::win32
