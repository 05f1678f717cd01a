/*
 * Hands a target to xdg-open and watches the started process for a limited time. A handler that
 * ends within that time is judged by its exit status, so early failures reach the caller. One that
 * is still running at the deadline counts as a success.
 */
#include "pellora/platform/open_url.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include <fmt/format.h>

extern char** environ;

namespace pellora::platform {

namespace {

struct SpawnActions {
  posix_spawn_file_actions_t actions;
  bool ok = false;
  SpawnActions() { ok = posix_spawn_file_actions_init(&actions) == 0; }
  ~SpawnActions() {
    // Only an initialised object may be destroyed, so a failed init is remembered in ok.
    if (ok) posix_spawn_file_actions_destroy(&actions);
  }
};

}  // namespace

common::Status open_with_system_handler(std::string_view target, std::chrono::milliseconds wait_limit) {
  if (target.empty()) return common::fail(common::Error::io("nothing to open"));
  if (target.front() == '-')
    return common::fail(common::Error::io(fmt::format("refusing to open {}: it reads as an option", target)));
  std::string program = "xdg-open";
  // The argument array needs writable, NUL-terminated strings, and a string_view promises neither,
  // hence the copies.
  std::string argument(target);
  char* argv[] = {program.data(), argument.data(), nullptr};

  SpawnActions file_actions;
  if (!file_actions.ok) return common::fail(common::Error::io("cannot prepare the handler's start"));
  // The handler gets no input from us.
  posix_spawn_file_actions_addopen(&file_actions.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), &file_actions.actions, nullptr, argv, environ);
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (rc != 0)
    return common::fail(
        common::Error::io(fmt::format("cannot start xdg-open: {}", common::Error::from_errno(rc).text)));

  auto deadline = std::chrono::steady_clock::now() + wait_limit;
  while (true) {
    int status = 0;
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
      if (WIFEXITED(status))
        return common::fail(common::Error::io(fmt::format("xdg-open exited with status {}", WEXITSTATUS(status))));
      return common::fail(common::Error::io(fmt::format("xdg-open ended by signal {}", WTERMSIG(status))));
    }
    if (done < 0 && errno != EINTR) return common::fail(common::Error::from_errno(errno));
    // Comes after waitpid, so the child is looked at once even with a limit of zero.
    if (std::chrono::steady_clock::now() >= deadline) return {};  // still running: the handler has taken over
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace pellora::platform
