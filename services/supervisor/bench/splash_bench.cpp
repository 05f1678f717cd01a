// Start-up time with and without the splash window: the supervisor is started in a fresh folder, once
// with DISPLAY naming a virtual X server and once without, and timed from its start to its log record
// "bootstrap progress 41%". The window runs on a thread of its own and must not slow the start-up:
// the benchmark fails when the median with a window is more than 10 ms above the median without.
// It also times the progress calls themselves in this process, with a live window and without one.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pellora/testing/xvfb_server.h"
#include "splash/progress.h"
#include "splash/splash_window.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr int kRuns = 21;
constexpr int kCallsPerStart = 40;
constexpr double kAllowedMs = 10.0;
const std::string kMark = "bootstrap progress 41%";

bool log_has_mark(const fs::path& log) {
  std::ifstream in(log, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str().find(kMark) != std::string::npos;
}

// One start in a fresh folder; milliseconds until the mark, or none when it never came.
std::optional<double> time_one_start(const fs::path& folder, const std::optional<std::string>& display) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  // The development-checkout places of the pictures, so that the window loads and shows them.
  const fs::path source(PELLORA_SOURCE_DIR);
  fs::create_directories(folder / "services/supervisor/assets");
  fs::create_directories(folder / "apps/kiosk/shell/icons");
  fs::create_symlink(source / "defaults/bootstrap-hero.bmp", folder / "services/supervisor/assets/bootstrap-hero.bmp");
  fs::create_symlink(source / "defaults/app-icon.ico", folder / "apps/kiosk/shell/icons/icon.ico");

  // Step 41 % comes after the migrations: a real start migrates the new database from the shipped folder.
  std::vector<std::string> env{"PATH=/usr/bin:/bin", "HOME=" + folder.string(),
                               "PELLORA_MIGRATIONS_DIR=" + (source / "defaults/migrations").string()};
  if (display) env.push_back("DISPLAY=" + *display);
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = PELLORA_SUPERVISOR_BIN;
  char* argv[] = {program.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  auto start = Clock::now();
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::nullopt;

  const fs::path log = folder / "logs" / "supervisor.log.jsonl";
  std::optional<double> elapsed;
  while (Clock::now() - start < 10s) {
    if (log_has_mark(log)) {
      elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      break;
    }
    std::this_thread::sleep_for(100us);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return elapsed;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Microseconds per progress call on the sending thread while the window thread runs (or drains).
double time_progress_calls(const fs::path& folder, const std::optional<std::string>& display) {
  using namespace pellora::supervisor;
  if (display) ::setenv("DISPLAY", display->c_str(), 1);
  else ::unsetenv("DISPLAY");
  SplashAssets assets{fs::path(PELLORA_SOURCE_DIR) / "defaults/app-icon.ico",
                      fs::path(PELLORA_SOURCE_DIR) / "defaults/bootstrap-hero.bmp"};
  auto [sender, receiver] = make_progress_channel();
  std::thread window([r = std::move(receiver), assets]() mutable { run_bootstrap_window(std::move(r), assets); });
  auto start = Clock::now();
  for (int i = 0; i < kCallsPerStart; ++i) bootstrap_progress(sender, "Schritt", static_cast<std::uint32_t>(i * 2));
  double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kCallsPerStart;
  bootstrap_finish(sender, "Pellora ist bereit.");
  window.join();
  (void)folder;
  return us;
}

}  // namespace

int main() {
  pellora::testing::PrivateXvfb server("1280x800x24");
  if (server.display().empty()) {
    std::fprintf(stderr, "splash_bench: Xvfb did not start\n");
    return 1;
  }
  fs::path folder = fs::temp_directory_path() / ("pellora-splash-bench-" + std::to_string(::getpid()));
  std::map<std::string, std::vector<double>> times;
  // Alternate the two kinds so that drift in the machine's load hits both alike; the first pair warms up.
  for (int i = 0; i <= kRuns; ++i) {
    for (bool with_window : {false, true}) {
      auto ms = time_one_start(folder, with_window ? std::optional(server.display()) : std::nullopt);
      if (!ms) {
        std::fprintf(stderr, "splash_bench: the supervisor never logged \"%s\"\n", kMark.c_str());
        fs::remove_all(folder);
        return 1;
      }
      if (i > 0) times[with_window ? "window" : "no window"].push_back(*ms);
    }
  }
  std::map<std::string, std::vector<double>> call_times;
  fs::create_directories(folder / "logs");
  ::setenv("PELLORA_LOG_DIR", (folder / "logs").c_str(), 1);
  for (int i = 0; i < 5; ++i) {
    for (bool with_window : {false, true}) {
      call_times[with_window ? "window" : "no window"].push_back(
          time_progress_calls(folder, with_window ? std::optional(server.display()) : std::nullopt));
    }
  }
  fs::remove_all(folder);
  std::printf("one progress call on the main thread (median of 5 x %d): no window %.1f us, window %.1f us\n",
              kCallsPerStart, median(call_times["no window"]), median(call_times["window"]));

  double without = median(times["no window"]), with = median(times["window"]);
  std::printf("start to \"%s\" (median of %d): no window %.2f ms, window %.2f ms, difference %.2f ms (limit %.0f ms)\n",
              kMark.c_str(), kRuns, without, with, with - without, kAllowedMs);
  if (with - without > kAllowedMs) {
    std::printf("FAILED: the splash window slows the start-up\n");
    return 1;
  }
  return 0;
}
