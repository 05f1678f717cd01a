// An overlay run in a child process that ends at a chosen point as a crash or a power cut would: by
// SIGKILL, with nothing put back and nothing cleared up.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <utility>

#include "requests/overlay_run.h"
#include "test_support.h"

namespace pellora::supervisor::testing {

// A hook that ends the process at once.
[[noreturn]] inline void kill_self() {
  ::kill(::getpid(), SIGKILL);
  std::abort();  // not reached
}

// Hooks that kill the overlay just before it writes its `n`-th file (1 is the first).
inline OverlayHooks killed_before_file(int n) {
  auto seen = std::make_shared<int>(0);
  return {.before_file = [seen, n](const std::filesystem::path&) -> Status {
    if (++*seen >= n) kill_self();
    return {};
  }};
}

// Hooks that kill the overlay once every file is in place, before its records are written.
inline OverlayHooks killed_after_copy() {
  return {.after_copy = [] { kill_self(); }};
}

// Runs the overlay in a child process with `hooks`; true when the child ended by SIGKILL. The child
// starts nothing.
inline ::testing::AssertionResult overlay_killed(const OverlayJob& job, const OverlayHooks& hooks) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    auto launch = [](const std::filesystem::path&, const std::filesystem::path&) { return Status{}; };
    (void)run_overlay(job, launch, std::chrono::milliseconds(0), hooks);
    ::_exit(3);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return ::testing::AssertionFailure() << "fork or wait failed";
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the overlay was not killed (wait status " << status << ")";
}

// An overlay run in a child process that stops before its first file, holding its journal, until
// release(). The child starts nothing.
class HeldOverlay {
 public:
  explicit HeldOverlay(const OverlayJob& job) {
    int step[2], waiting[2];
    if (::pipe(step) != 0 || ::pipe(waiting) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(step[1]);
      ::close(waiting[0]);
      bool told = false;
      OverlayFileStep hold = [&](const std::filesystem::path&) -> Status {
        if (told) return {};
        told = true;
        char c = 'x';
        (void)!::write(waiting[1], &c, 1);
        (void)!::read(step[0], &c, 1);  // ends when the test closes its end
        return {};
      };
      auto launch = [](const std::filesystem::path&, const std::filesystem::path&) { return Status{}; };
      ::_exit(run_overlay(job, launch, std::chrono::milliseconds(0), {.before_file = hold}) ? 0 : 1);
    }
    ::close(step[0]);
    ::close(waiting[1]);
    step_ = step[1];
    char c = 0;
    held_ = pid_ > 0 && ::read(waiting[0], &c, 1) == 1;
    ::close(waiting[0]);
  }
  HeldOverlay(const HeldOverlay&) = delete;
  HeldOverlay& operator=(const HeldOverlay&) = delete;
  ~HeldOverlay() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

  // True once the overlay has stopped before its first file.
  bool held() const { return held_; }
  // Lets the overlay go on and waits for its end: its exit code (0: it succeeded), or -1.
  int release() {
    ::close(step_);
    int status = 0;
    const pid_t pid = std::exchange(pid_, -1);
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

 private:
  pid_t pid_ = -1;
  int step_ = -1;
  bool held_ = false;
};

}  // namespace pellora::supervisor::testing
