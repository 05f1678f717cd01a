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
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "clocks.h"
#include "support/program_runner.h"
#include "support/scratch.h"

extern char** environ;

namespace pellora::supervisor::testing {

namespace fs = std::filesystem;

using pellora::testing::names_in;
using pellora::testing::read_text;
using pellora::testing::ScopedEnv;
using pellora::testing::ScratchDir;
using pellora::testing::write_text;

inline std::vector<std::string> read_lines(const fs::path& p) {
  std::vector<std::string> lines;
  std::ifstream in(p, std::ios::binary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

using pellora::testing::eventually;
using pellora::testing::process_gone;
using pellora::testing::ProgramResult;

// The supervisor's runs skip the database migrations unless `env` says otherwise.
inline std::map<std::string, std::string> with_supervisor_defaults(std::map<std::string, std::string> env) {
  env.emplace("PELLORA_SKIP_MIGRATIONS", "1");
  return env;
}

// Forks a child that runs `program` in `cwd` with only the given environment (plus PATH, leak checks
// off, and the migrations skipped unless `env` says otherwise), its output going to `out` and `err`.
inline pid_t start_program(const fs::path& program, const fs::path& cwd, const std::map<std::string, std::string>& env,
                           const fs::path& out, const fs::path& err) {
  return pellora::testing::start_program(program, cwd, with_supervisor_defaults(env), out, err);
}

// Runs `program` (see start_program) and waits for it, capturing its output.
inline ProgramResult run_program(const fs::path& program, const fs::path& cwd,
                                 const std::map<std::string, std::string>& env) {
  return pellora::testing::run_program(program, cwd, with_supervisor_defaults(env));
}

// A program started in the background (see start_program); killed with SIGKILL when the object goes
// out of scope while it still runs.
class BackgroundProgram : public pellora::testing::BackgroundProgram {
 public:
  BackgroundProgram(const fs::path& program, const fs::path& cwd, const std::map<std::string, std::string>& env)
      : pellora::testing::BackgroundProgram(program, cwd, with_supervisor_defaults(env)) {}
};

// Monotonic time that moves by what is slept, while each sleep takes only `real_step` of real time:
// long timeouts and back-offs pass in fake time while real child processes still get time to act.
struct FakeTime {
  std::chrono::milliseconds real_step{5};
  std::shared_ptr<pellora::supervisor::MonoTime> now = std::make_shared<pellora::supervisor::MonoTime>(
      pellora::supervisor::MonoTime{} + std::chrono::hours(1));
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
