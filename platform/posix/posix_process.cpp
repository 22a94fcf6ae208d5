#include "platform/posix/posix_process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>

#include "platform/posix/posix_errors.h"
#include "platform/posix/program_command.h"

extern char** environ;

namespace vexa::platform::posix {
namespace {

class PosixProcess : public Process {
 public:
  PosixProcess(pid_t pid, bool detached) : pid_(pid), id_(pid), detached_(detached) {}
  ~PosixProcess() override {
    // A child that is never waited for is reaped here, so it does not linger; a detached one
    // only if it has ended already.
    if (pid_ > 0 && detached_) (void)waitpid(pid_, nullptr, WNOHANG);
    if (pid_ > 0 && !detached_) (void)Wait();
  }
  PosixProcess(const PosixProcess&) = delete;
  PosixProcess& operator=(const PosixProcess&) = delete;

  Result<int> Wait() override {
    if (pid_ <= 0) return exit_status_;
    int status = 0;
    pid_t done;
    while ((done = waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    if (done < 0) return ErrnoError(errno);
    Ended(status);
    return exit_status_;
  }

  // Looks for the end every few milliseconds: a child's end sends no signal that this program
  // could wait for without taking SIGCHLD from every other part of it.
  Result<WaitOutcome> WaitFor(std::chrono::milliseconds limit) override {
    if (pid_ <= 0) return WaitOutcome::Ended(exit_status_);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      int status = 0;
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done < 0 && errno == EINTR) continue;
      if (done < 0) return ErrnoError(errno);
      if (done == pid_) {
        Ended(status);
        return WaitOutcome::Ended(exit_status_);
      }
      const auto left = deadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::steady_clock::duration::zero()) return WaitOutcome::StillRunning();
      const auto step = std::min<std::chrono::nanoseconds>(left, kPollStep);
      timespec pause{0, static_cast<long>(step.count())};
      (void)nanosleep(&pause, nullptr);  // a signal ends it early: the caller looks sooner
    }
  }

  std::uint64_t Id() const override { return static_cast<std::uint64_t>(id_); }

 private:
  static constexpr std::chrono::milliseconds kPollStep{10};

  void Ended(int status) {
    pid_ = 0;
    exit_status_ = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  }

  pid_t pid_;  // 0 once waited for
  pid_t id_;
  bool detached_;
  int exit_status_ = 0;
};

// The inherited environment with the request's variables set on top.
std::vector<std::string> ChildEnvironment(const StartRequest& request) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text(*entry);
    std::size_t eq = text.find('=');
    if (eq != std::string::npos) variables[text.substr(0, eq)] = text.substr(eq + 1);
  }
  for (const auto& [name, value] : request.environment) variables[name] = value;
  std::vector<std::string> out;
  out.reserve(variables.size());
  for (const auto& [name, value] : variables) out.emplace_back(name).append(1, '=').append(value);
  return out;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

Result<std::unique_ptr<Process>> PosixProcesses::Start(const StartRequest& request) {
  Result<std::string> resolved = paths_.Resolve(request.program);
  if (!resolved.ok()) return resolved.error();
  // A host program runs the way this machine can: natively, or a Windows one through wine.
  Result<std::vector<std::string>> command = ProgramCommand(resolved.value(), SearchPath());
  if (!command.ok()) return command.error();
  return Spawn(std::move(command.value()), request);
}

Result<std::unique_ptr<Process>> PosixProcesses::StartNative(const StartRequest& request) {
  return Spawn({request.program}, request);
}

Result<std::unique_ptr<Process>> PosixProcesses::Spawn(std::vector<std::string> argv_texts,
                                                       const StartRequest& request) {
  argv_texts.insert(argv_texts.end(), request.args.begin(), request.args.end());
  std::vector<std::string> env_texts = ChildEnvironment(request);
  std::vector<char*> argv = Pointers(argv_texts);
  std::vector<char*> envp = Pointers(env_texts);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child keeps standard input, output and error, and nothing else of ours.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  int rc =
      posix_spawn(&pid, argv_texts.front().c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return ErrnoError(rc);
  return std::unique_ptr<Process>(std::make_unique<PosixProcess>(pid, request.detached));
}

}  // namespace vexa::platform::posix
