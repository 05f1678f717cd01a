// Child processes: each in a process group of its own that dies with its parent, started only once the
// caller has admitted it (registered its group with the keeper), with exec errors reported at once.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pellora/common/error.h"
#include "pellora/common/unique_fd.h"

namespace pellora::platform {

// Everything the new process needs, built before the fork (the forked child allocates nothing).
struct ProcessSpec {
  std::string program;            // the file to execute (a path; see find_program)
  std::vector<std::string> argv;  // argv[0] first
  std::vector<std::string> envp;  // "NAME=value" entries, the whole environment
};

struct ChildProcess {
  pid_t pid = -1;              // also the id of its process group
  common::UniqueFd stdout_fd;  // read ends of the child's standard output and error
  common::UniqueFd stderr_fd;
};

struct SpawnFailure {
  enum class Stage { Start, Admit } stage = Stage::Start;
  common::Error error;  // Start: the operating system's error text; Admit: the admission's error
  int os_error = 0;     // Start: the errno value behind the text
};

// Called with the new process's id (= its group id) before the program runs. A failure kills the
// process before it has run any of its program.
using AdmitFn = std::function<common::Status(pid_t)>;

// Forks a child that: gets a new process group, receives SIGKILL when the calling thread ends,
// has its standard output and error on new pipes (standard input and the working folder inherited),
// waits until `admit` succeeded, then executes `spec`. Start failures (fork, pipes, exec) come back
// as Stage::Start with the errno text ("No such file or directory"); a failed admission as Stage::Admit.
// In both cases no process is left behind.
std::expected<ChildProcess, SpawnFailure> spawn_process(const ProcessSpec& spec, const AdmitFn& admit);

// The program file for `name`: `name` itself when it contains a "/", else the first executable
// regular file named `name` in the folders of `path_env` (":"-separated; an empty entry is the
// working folder). Fails with the errno text of ENOENT, or EACCES when only non-executable files exist.
common::Result<std::string> find_program(std::string_view name, std::string_view path_env);

// The exit code of a wait status: the exit status, or 128 + the signal number.
int exit_code_from_wait_status(int status);

// Without waiting: none while `pid` (a child of this process) runs; its exit code once it has
// ended, after reaping it. Io error when the query fails.
common::Result<std::optional<int>> try_reap(pid_t pid);

// Without waiting: none while `pid` (a child of this process) runs. Once it has ended, whatever is
// left of its process group (grandchildren that kept running) is killed with SIGKILL before the child
// is reaped, so the group id cannot have been handed to anyone else; then its exit code. Io error
// when the query fails.
common::Result<std::optional<int>> reap_and_end_group(pid_t pid);

// Ends the child `pid` and its whole process group: SIGTERM to the group, up to `grace` for the
// child to end, then SIGKILL to the group, and reaps the child. Never fails; returns the exit code
// when it could be read.
std::optional<int> terminate_process_group(pid_t pid, std::chrono::milliseconds grace);

// True while any process still belongs to process group `pgid`.
bool process_group_alive(pid_t pgid);

// A descriptor that becomes readable when `pid` ends (pidfd); invalid when the kernel has none.
common::UniqueFd open_exit_notifier(pid_t pid);

}  // namespace pellora::platform
