// Helpers for the supervisor's tests: scratch folders, environment overrides, running the program.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "clocks.h"
#include "support/scratch.h"

extern char** environ;

namespace pellora::supervisor::testing {

namespace fs = std::filesystem;

using pellora::testing::read_text;
using pellora::testing::ScopedEnv;
using pellora::testing::ScratchDir;
using pellora::testing::names_in;
using pellora::testing::write_text;

inline std::vector<std::string> read_lines(const fs::path& p) {
  std::vector<std::string> lines;
  std::ifstream in(p, std::ios::binary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct ProgramResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Forks a child that runs `program` in `cwd` with only the given environment (plus PATH, leak checks
// off, and the migrations skipped unless `env` says otherwise), its output going to `out` and `err`.
inline pid_t start_program(const fs::path& program, const fs::path& cwd, const std::map<std::string, std::string>& env,
                           const fs::path& out, const fs::path& err) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(cwd.c_str()) != 0) _exit(126);
    ::clearenv();
    ::setenv("PATH", "/usr/bin:/bin", 1);
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    // Runs of the program that are not about the database skip its migrations; tests may override.
    ::setenv("PELLORA_SKIP_MIGRATIONS", "1", 1);
    for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
    FILE* o = std::freopen(out.c_str(), "w", stdout);
    FILE* e = std::freopen(err.c_str(), "w", stderr);
    (void)o;
    (void)e;
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Runs `program` (see start_program) and waits for it, capturing its output.
inline ProgramResult run_program(const fs::path& program, const fs::path& cwd,
                                 const std::map<std::string, std::string>& env) {
  fs::path out = cwd / ".stdout", err = cwd / ".stderr";
  pid_t pid = start_program(program, cwd, env, out, err);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ProgramResult r;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = read_text(out);
  r.err = read_text(err);
  fs::remove(out);
  fs::remove(err);
  return r;
}

// A program started in the background (see start_program); killed with SIGKILL when the object goes
// out of scope while it still runs.
class BackgroundProgram {
 public:
  BackgroundProgram(const fs::path& program, const fs::path& cwd, const std::map<std::string, std::string>& env)
      : out_(cwd / ".stdout"), err_(cwd / ".stderr") {
    pid_ = start_program(program, cwd, env, out_, err_);
  }
  ~BackgroundProgram() {
    if (pid_ > 0 && !result_) {
      ::kill(pid_, SIGKILL);
      wait_exit(std::chrono::seconds(10));
    }
  }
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
  std::string stderr_so_far() const { return read_text(err_); }

 private:
  pid_t pid_ = -1;
  fs::path out_, err_;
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

// Monotonic time that moves by what is slept, while each sleep takes only `real_step` of real time:
// long timeouts and back-offs pass in fake time while real child processes still get time to act.
struct FakeTime {
  std::chrono::milliseconds real_step{5};
  std::shared_ptr<pellora::supervisor::MonoTime> now =
      std::make_shared<pellora::supervisor::MonoTime>(pellora::supervisor::MonoTime{} + std::chrono::hours(1));
  std::shared_ptr<std::vector<std::chrono::milliseconds>> slept =
      std::make_shared<std::vector<std::chrono::milliseconds>>();
  pellora::supervisor::Clocks clocks() const {
    pellora::supervisor::Clocks c;
    c.mono = [now = now] { return *now; };
    c.sleep = [now = now, slept = slept, step = real_step](std::chrono::milliseconds d) {
      *now += d;
      slept->push_back(d);
      std::this_thread::sleep_for(step);
    };
    return c;
  }
};

}  // namespace pellora::supervisor::testing
