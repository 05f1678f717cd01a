// Test helpers for running a program of this repository as a child: a clean environment, its output
// in files, waiting with a limit, and polling for a condition.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "support/scratch.h"

namespace pellora::testing {

struct ProgramResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Forks a child that runs `program` in `cwd` with only the given environment (plus PATH and leak
// checks off: the libraries' own allocations at exit are not ours to judge) and no descriptors but
// the standard three, its output going to `out` and `err`.
inline pid_t start_program(const std::filesystem::path& program, const std::filesystem::path& cwd,
                           const std::map<std::string, std::string>& env, const std::filesystem::path& out,
                           const std::filesystem::path& err) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(cwd.c_str()) != 0) _exit(126);
    ::clearenv();
    ::setenv("PATH", "/usr/bin:/bin", 1);
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
    FILE* o = std::freopen(out.c_str(), "w", stdout);
    FILE* e = std::freopen(err.c_str(), "w", stderr);
    (void)o;
    (void)e;
    // Sockets of the test's own servers are not the program's to keep.
    ::close_range(3, ~0U, 0);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Runs `program` (see start_program) and waits for it, capturing its output.
inline ProgramResult run_program(const std::filesystem::path& program, const std::filesystem::path& cwd,
                                 const std::map<std::string, std::string>& env) {
  std::filesystem::path out = cwd / ".stdout", err = cwd / ".stderr";
  pid_t pid = start_program(program, cwd, env, out, err);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ProgramResult r;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = read_text(out);
  r.err = read_text(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return r;
}

// A program started in the background (see start_program); killed with SIGKILL when the object goes
// out of scope while it still runs.
class BackgroundProgram {
 public:
  BackgroundProgram(const std::filesystem::path& program, const std::filesystem::path& cwd,
                    const std::map<std::string, std::string>& env)
      : out_(cwd / ".stdout"), err_(cwd / ".stderr") {
    pid_ = start_program(program, cwd, env, out_, err_);
  }
  ~BackgroundProgram() {
    if (pid_ > 0 && !result_) {
      ::kill(pid_, SIGKILL);
      wait_exit(std::chrono::seconds(10));
    }
  }
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;
  pid_t pid() const { return pid_; }

  // The exit code once the program has ended within `limit`; none when it still runs.
  std::optional<ProgramResult> wait_exit(std::chrono::milliseconds limit) {
    if (result_) return result_;
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      int status = 0;
      pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        ProgramResult res;
        res.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        res.out = read_text(out_);
        res.err = read_text(err_);
        result_ = res;
        return result_;
      }
      if (r < 0 || std::chrono::steady_clock::now() > deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::string stdout_so_far() const { return read_text(out_); }
  std::string stderr_so_far() const { return read_text(err_); }

 private:
  pid_t pid_ = -1;
  std::filesystem::path out_, err_;
  std::optional<ProgramResult> result_;
};

// Polls until `ready()` holds or `limit` has passed; returns whether it held.
template <typename F>
bool eventually(F&& ready, std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (ready()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// True once `pid` has ended (a zombie nobody reaped yet counts as ended).
inline bool process_gone(pid_t pid) {
  if (::kill(pid, 0) != 0) return true;
  std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
  auto close = stat.rfind(')');
  return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] == 'Z';
}

}  // namespace pellora::testing
