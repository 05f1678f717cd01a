/*
 * Starts child processes in groups of their own, with their output on pipes, and ends and reaps
 * them again. A new child waits at a pipe until the caller has admitted it, then executes the
 * program, and a second pipe tells the parent if that failed. The functions that end a group kill
 * it before they reap its leader, because the unreaped leader keeps the group id from being
 * reused. Calls interrupted by a signal are repeated.
 */
#include "pellora/platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace pellora::platform {
namespace {

using common::Error;
using common::UniqueFd;

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

// A pipe, or the errno value of the failure.
std::expected<Pipe, int> make_pipe() {
  int fds[2];
  // Close-on-exec keeps these ends out of the started program, and spawn_process relies on it to
  // notice a successful exec.
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(errno);
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// The pointers lead into the strings of `items`, which must stay alive and unchanged while the
// result is in use. spawn_process builds these arrays before the fork, since the child may not
// allocate.
std::vector<char*> c_strings(const std::vector<std::string>& items) {
  std::vector<char*> out;
  out.reserve(items.size() + 1);
  for (const auto& s : items) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

ssize_t read_retry(int fd, void* buf, size_t n) {
  ssize_t r;
  do r = ::read(fd, buf, n);
  while (r < 0 && errno == EINTR);
  return r;
}

void reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// The forked child's part: only async-signal-safe calls, nothing allocated.
[[noreturn]] void run_child(pid_t parent, int out_w, int err_w, int go_r, int status_w, const char* program,
                            char* const* argv, char* const* envp) {
  // The signal mask survives execve, so signals blocked in the spawning thread would otherwise
  // stay blocked in the new program.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(127);  // the parent died before the line above
  // The copies made by dup2 do not carry the close-on-exec flag, so they stay open in the program
  // while the original ends close.
  if (::dup2(out_w, STDOUT_FILENO) < 0 || ::dup2(err_w, STDERR_FILENO) < 0) {
    int e = errno;
    (void)!::write(status_w, &e, sizeof e);
    ::_exit(127);
  }
  char go = 0;
  // The child blocks here until the parent writes its go byte, so no code of the program runs
  // before admit has accepted the process.
  if (read_retry(go_r, &go, 1) != 1) ::_exit(127);  // not admitted
  ::execve(program, argv, envp);
  // Reached only when execve failed; the errno value goes to the parent as a plain int.
  int e = errno;
  (void)!::write(status_w, &e, sizeof e);
  ::_exit(127);
}

// Waits up to `timeout` for `pid` to end, leaving it unreaped. True when it has ended.
bool wait_ended(pid_t pid, std::chrono::milliseconds timeout) {
  auto ended = [pid] {
    siginfo_t info{};
    int r;
    // WNOWAIT leaves the child as it is, so its pid and group id stay taken for the caller. While
    // it is still running, si_pid keeps the 0 it was set to.
    do r = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    while (r < 0 && errno == EINTR);
    return r < 0 || info.si_pid == pid;  // an error means there is nothing left to wait for
  };
  if (ended()) return true;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  UniqueFd notifier = open_exit_notifier(pid);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // One last look, for a child that ended just as the time ran out.
    if (left.count() <= 0) return ended();
    if (notifier) {
      pollfd p{notifier.get(), POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(left.count()));
    } else {
      // Without a notifier the child is looked at every 10 milliseconds or sooner.
      std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
    }
    if (ended()) return true;
  }
}

}  // namespace

// Returns a child only after its program has been executed. When a step after the fork fails, the
// child is reaped before the error is returned, so the caller has nothing to clean up.
std::expected<ChildProcess, SpawnFailure> spawn_process(const ProcessSpec& spec, const AdmitFn& admit) {
  auto start_failure = [](int os_error) {
    return std::unexpected(SpawnFailure{SpawnFailure::Stage::Start, Error::from_errno(os_error), os_error});
  };
  if (spec.argv.empty()) return start_failure(EINVAL);
  auto out = make_pipe();
  if (!out) return start_failure(out.error());
  auto err = make_pipe();
  if (!err) return start_failure(err.error());
  auto go = make_pipe();
  if (!go) return start_failure(go.error());
  auto status = make_pipe();
  if (!status) return start_failure(status.error());
  std::vector<char*> argv = c_strings(spec.argv);
  std::vector<char*> envp = c_strings(spec.envp);
  const pid_t parent = ::getpid();

  pid_t pid = ::fork();
  if (pid < 0) return start_failure(errno);
  if (pid == 0) {
    run_child(parent, out->write.get(), err->write.get(), go->read.get(), status->write.get(), spec.program.c_str(),
              argv.data(), envp.data());
  }
  // The parent must drop its copies of the write ends. Otherwise the status read below would never
  // see the end of the pipe, and neither would later readers of the child's output.
  out->write.reset();
  err->write.reset();
  go->read.reset();
  status->write.reset();
  ::setpgid(pid, pid);  // also done by the child; whichever runs first wins the race

  if (admit) {
    // The group has been set up by now, so admit can use the pid as a group id too.
    if (auto s = admit(pid); !s) {
      ::kill(pid, SIGKILL);
      reap(pid);
      return std::unexpected(SpawnFailure{SpawnFailure::Stage::Admit, s.error()});
    }
  }
  char go_byte = 1;
  if (::write(go->write.get(), &go_byte, 1) != 1) {
    int e = errno;
    ::kill(pid, SIGKILL);
    reap(pid);
    return start_failure(e);
  }
  go->write.reset();

  int exec_errno = 0;
  // Waits for the outcome of the exec. A successful one closes the child's write end and the read
  // returns 0; a failed one delivers the errno value.
  ssize_t n = read_retry(status->read.get(), &exec_errno, sizeof exec_errno);
  if (n != 0) {  // the exec failed (or the status pipe did): the child has ended or is ending
    reap(pid);
    return start_failure(n == sizeof exec_errno ? exec_errno : EIO);
  }
  return ChildProcess{pid, std::move(out->read), std::move(err->read)};
}

// Looks through path_env from left to right for a regular file that may be executed. A name with a
// slash is returned unchecked. An empty entry means the current directory: with ":/bin", "ls" is
// tried first as "ls" and then as "/bin/ls".
common::Result<std::string> find_program(std::string_view name, std::string_view path_env) {
  if (name.empty()) return common::fail(Error::from_errno(ENOENT));
  if (name.find('/') != std::string_view::npos) return std::string(name);
  int err = ENOENT;
  for (;;) {
    auto colon = path_env.find(':');
    std::string_view dir = path_env.substr(0, colon);
    std::string candidate = dir.empty() ? std::string(name) : std::string(dir) + "/" + std::string(name);
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      // The "./" puts a slash into the result, so that it cannot be taken for a bare name and
      // searched for again.
      if (::access(candidate.c_str(), X_OK) == 0) return dir.empty() ? "./" + candidate : candidate;
      // Remembered while the search goes on: if no later directory has a usable file, the caller
      // learns that one was found but could not be executed.
      err = EACCES;
    }
    if (colon == std::string_view::npos) break;
    path_env.remove_prefix(colon + 1);
  }
  return common::fail(Error::from_errno(err));
}

int exit_code_from_wait_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // Follows the shell's convention, so a child killed by SIGKILL, number 9, gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

common::Result<std::optional<int>> try_reap(pid_t pid) {
  int status = 0;
  pid_t r;
  do r = ::waitpid(pid, &status, WNOHANG);
  while (r < 0 && errno == EINTR);
  if (r < 0) return common::fail(Error::from_errno(errno));
  // An empty optional means that the child is still running, as opposed to an error.
  if (r == 0) return std::optional<int>{};
  return std::optional<int>{exit_code_from_wait_status(status)};
}

common::Result<std::optional<int>> reap_and_end_group(pid_t pid) {
  siginfo_t info{};
  int r;
  // Only looks at first, because reaping here would free the group id before the kill below could
  // use it.
  do r = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
  while (r < 0 && errno == EINTR);
  if (r < 0) return common::fail(Error::from_errno(errno));
  if (info.si_pid != pid) return std::optional<int>{};
  if (pid > 1) ::kill(-pid, SIGKILL);  // the unreaped child still holds the group id
  int status = 0;
  pid_t reaped;
  do reaped = ::waitpid(pid, &status, 0);
  while (reaped < 0 && errno == EINTR);
  if (reaped < 0) return common::fail(Error::from_errno(errno));
  return std::optional<int>{exit_code_from_wait_status(status)};
}

std::optional<int> terminate_process_group(pid_t pid, std::chrono::milliseconds grace) {
  if (pid <= 1) return std::nullopt;  // kill(-1) would reach every process
  ::kill(-pid, SIGTERM);
  // The result does not matter: SIGKILL follows in either case, since other members of the group
  // may outlive the child.
  wait_ended(pid, grace);
  // The child is still unreaped here, so its group id cannot have been handed to anyone else.
  ::kill(-pid, SIGKILL);
  int status = 0;
  pid_t r;
  do r = ::waitpid(pid, &status, 0);
  while (r < 0 && errno == EINTR);
  // The exit status could not be collected, for instance because the child had already been
  // reaped.
  if (r != pid) return std::nullopt;
  return exit_code_from_wait_status(status);
}

bool process_group_alive(pid_t pgid) {
  if (pgid <= 1) return false;
  // Signal 0 only checks and delivers nothing. EPERM means that the group exists but may not be
  // signalled, which still counts as alive.
  return ::kill(-pgid, 0) == 0 || errno == EPERM;
}

// Gives a descriptor that becomes readable when the process ends, so the end can be awaited with
// poll. The result is empty where the system has no such call or it fails, and wait_ended then
// falls back to short sleeps.
UniqueFd open_exit_notifier(pid_t pid) {
#ifdef SYS_pidfd_open
  long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return UniqueFd(static_cast<int>(fd));
  }
#else
  (void)pid;
#endif
  return UniqueFd();
}

}  // namespace pellora::platform
