#pragma once
// Running a piece of a test in a child process, where a limit or a signal can end it without
// ending the test run. Only tests include this.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace vexa::test {

// Runs prepare and then body in a child process. Gives body's result, or 100 + the signal that
// ended the child.
inline int RunInChild(const std::function<void()>& prepare, const std::function<int()>& body) {
  pid_t child = fork();
  if (child == 0) {
    prepare();
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// Runs body in a child in which no file may grow beyond limit bytes. When killed is set, the
// child dies of the limit's signal at the first write past it (no core file); otherwise that
// write fails as on a full disk.
inline int RunWithFileSizeLimit(rlim_t limit, bool killed, const std::function<int()>& body) {
  return RunInChild(
      [&] {
        signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
        rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
        rlimit file_size{limit, limit};
        setrlimit(RLIMIT_FSIZE, &file_size);
      },
      body);
}

// Runs body in a child that the alarm ends after `seconds`: a call that would wait for ever
// ends the child instead of the test run.
inline int RunWithin(unsigned seconds, const std::function<int()>& body) {
  return RunInChild([&] { alarm(seconds); }, body);
}

}  // namespace vexa::test
