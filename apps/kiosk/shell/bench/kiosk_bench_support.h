// What the shell's benchmarks share: a helper program in a process group of its own, the stand-in
// core serving the built front end, the shell's environment as the supervisor gives it, and the PSS
// of a process tree read from /proc.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "../tests/support/kiosk_process.h"
#include "pellora/common/atomic_file.h"
#include "pellora/common/http_client.h"
#include "pellora/common/json_strict.h"
#include "pellora/testing/xvfb_server.h"

namespace pellora::kiosk::bench {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline const fs::path kFrontEndDir = fs::path(PELLORA_SOURCE_DIR) / "apps" / "kiosk" / "dist";
inline const fs::path kStandInMain = fs::path(PELLORA_SOURCE_DIR) / "tools" / "core-standin" / "dist" / "main.js";

// A number from the environment variable `name`; `fallback` when it is unset, unreadable or below `min`.
inline double bench_setting(const char* name, double fallback, double min) {
  const char* text = getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  return end && *end == '\0' && value >= min ? value : fallback;
}

// How far the memory benches let a memory figure grow after the warm-up.
constexpr double kMemoryGrowthTarget = 0.10;

// How much a memory figure grew over a run: from the median of the first three readings at or after
// the warm-up to the median of the last three. Medians, since the page's heap rises and falls by a
// tenth between collections and one reading may catch either.
struct Growth {
  double start_mib;
  double end_mib;
  double end_minutes;
  double fraction;
};

// `readings` as (minute, MiB), in time order. Nothing when fewer than six come after the warm-up.
inline std::optional<Growth> growth_after(const std::vector<std::pair<double, double>>& readings, double warm_up) {
  std::vector<std::pair<double, double>> after;
  for (const auto& r : readings) {
    if (r.first >= warm_up - 0.01) after.push_back(r);
  }
  if (after.size() < 6) return std::nullopt;
  auto median_of_three = [](auto from) {
    std::vector<double> three{from[0].second, from[1].second, from[2].second};
    std::sort(three.begin(), three.end());
    return three[1];
  };
  const double start = median_of_three(after.begin());
  const double end = median_of_three(after.end() - 3);
  return Growth{start, end, after.back().first, (end - start) / start};
}

// A helper program in its own process group; the whole group ends with it.
class GroupChild {
 public:
  GroupChild(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& output) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    envp.reserve(env.size() + 1);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    if (posix_spawnp(&pid_, argv[0], &actions, &attr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
  }
  GroupChild(const GroupChild&) = delete;
  GroupChild& operator=(const GroupChild&) = delete;
  ~GroupChild() { stop(); }

  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

  void stop() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    for (int i = 0; i < 100 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i) std::this_thread::sleep_for(50ms);
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// The stand-in core serving the built front end, on a loopback port of its own choosing.
struct StandInCore {
  std::unique_ptr<GroupChild> process;
  std::string http_url;
  std::string ws_url;

  // Empty on success, else why the core did not come up.
  std::string start(const fs::path& dir) {
    const fs::path ready = dir / "core.ready.json";
    auto env = pellora::kiosk::testing::child_environment({
        {"PELLORA_PORT", "0"},
        {"PELLORA_PORT_MODE", "ephemeral"},
        {"PELLORA_CORE_READY_FILE", ready.string()},
        {"PELLORA_VISION_SECRET", "bench-secret"},
        {"PELLORA_STANDIN_STATIC_DIR", kFrontEndDir.string()},
    });
    process = std::make_unique<GroupChild>(std::vector<std::string>{"node", kStandInMain.string()}, env,
                                           dir / "core.log");
    for (int i = 0; i < 200 && !fs::exists(ready) && process->running(); ++i) std::this_thread::sleep_for(50ms);
    auto text = pellora::common::read_file(ready);
    if (!text) return "the stand-in core did not get ready (see " + (dir / "core.log").string() + ")";
    auto record = pellora::common::parse_json_strict(*text);
    if (!record || !record->is_object() || !(*record)["httpUrl"].is_string() || !(*record)["wsUrl"].is_string()) {
      return "the stand-in core's ready file is unreadable";
    }
    http_url = (*record)["httpUrl"];
    ws_url = (*record)["wsUrl"];
    return {};
  }
};

using pellora::kiosk::testing::descendants_and_self;
using pellora::kiosk::testing::web_process;

// One field of a process's /proc/<pid>/smaps_rollup ("Pss_Anon:", say), in MiB; 0 when unreadable.
inline double rollup_mib(pid_t pid, std::string_view field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(field)) return std::stod(line.substr(field.size())) / 1024.0;
  }
  return 0;
}

// Sum of PSS over the processes, in MiB; with `print`, each process's share is printed.
inline double pss_mib(const std::set<pid_t>& pids, bool print) {
  double kib = 0;
  for (pid_t pid : pids) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with("Pss:")) {
        double one = std::stod(line.substr(4));
        if (print) std::printf("  %-20s %8.1f MiB\n", name.c_str(), one / 1024.0);
        kib += one;
      }
    }
  }
  return kib / 1024.0;
}

// True once Chromium's page for `url` has its document (the title "Pellora"), asked through its
// debugging port on loopback.
inline bool chromium_page_shown(const fs::path& profile, const std::string& url) {
  std::ifstream active(profile / "DevToolsActivePort");
  std::string port;
  if (!std::getline(active, port) || port.empty()) return false;
  auto list = pellora::common::http_get("http://127.0.0.1:" + port + "/json/list");
  if (!list) return false;
  auto pages = pellora::common::parse_json_lenient(list->body);
  if (!pages || !pages->is_array()) return false;
  for (const auto& page : *pages) {
    if (page.value("type", "") == "page" && page.value("url", "").starts_with(url) &&
        page.value("title", "") == "Pellora") {
      return true;
    }
  }
  return false;
}

// Headless Chromium showing `url` in a window of `size` ("1280,800"), once the page has its document;
// null when it did not get there within 30 s (its output is in dir/chromium.log).
inline std::unique_ptr<GroupChild> start_chromium(const fs::path& dir, const std::string& url,
                                                  const std::string& size) {
  const fs::path profile = dir / "chromium-profile";
  fs::create_directories(profile);
  auto chromium = std::make_unique<GroupChild>(
      std::vector<std::string>{"chromium", "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                               "--disable-background-networking", "--disable-component-update", "--disable-sync",
                               "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0",
                               "--window-size=" + size, "--user-data-dir=" + profile.string(), url},
      pellora::kiosk::testing::child_environment({}), dir / "chromium.log");
  if (chromium->pid() <= 0) return nullptr;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!chromium_page_shown(profile, url)) {
    if (!chromium->running() || std::chrono::steady_clock::now() >= deadline) return nullptr;
    std::this_thread::sleep_for(100ms);
  }
  return chromium;
}

// The shell's environment for one run, as the supervisor would give it to its "ui" child.
inline std::vector<std::string> kiosk_environment(const std::string& display, const fs::path& dir,
                                                  const std::string& run, const fs::path& runtime_file) {
  const fs::path runtime_dir = dir / ("x" + run);
  fs::create_directories(runtime_dir);
  fs::permissions(runtime_dir, fs::perms::owner_all, fs::perm_options::replace);
  return pellora::kiosk::testing::child_environment({
      {"DISPLAY", display},
      {"XDG_RUNTIME_DIR", runtime_dir.string()},
      {"XDG_DATA_HOME", (dir / "data").string()},
      {"XDG_CACHE_HOME", (dir / "cache").string()},
      {"PELLORA_RUNTIME_FILE", runtime_file.string()},
      {"PELLORA_KIOSK_TEST_EVENTS", (dir / ("events" + run)).string()},
      {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
      {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
      {"NO_AT_BRIDGE", "1"},
  });
}

// True once the shell's page of run `run` has loaded and its first native call has been answered, as
// the shell's events file in `dir` tells.
inline bool page_shown(const fs::path& dir, const std::string& run, pellora::kiosk::testing::KioskProcess& kiosk) {
  const fs::path events = dir / ("events" + run);
  return pellora::kiosk::testing::wait_for_line(events, "page-loaded", 30s, &kiosk) &&
         pellora::kiosk::testing::wait_for_line(events, "invoke get_runtime_config ok", 10s, &kiosk);
}

// What every run of a shell benchmark sets up: a display (its own Xvfb when $DISPLAY is unset), a
// scratch folder removed at the end, the stand-in core serving the built front end, and the runtime
// file that names that core to the shell.
class BenchSetup {
 public:
  // Empty on success, else why the run cannot go on. `screen` is the size of the own Xvfb.
  std::string start(const std::string& screen = "1280x800x24") {
    display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    if (display.empty()) {
      xvfb_.emplace(screen);
      display = xvfb_->display();
      if (display.empty()) return "no display and Xvfb could not start";
    }
    if (!fs::exists(kFrontEndDir / "index.html") || !fs::exists(kStandInMain)) {
      return "the front end and the stand-in core must be built first (scripts/build-frontend)";
    }
    std::string tmpl = (fs::temp_directory_path() / "kb-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return "cannot make a scratch folder";
    dir = tmpl;
    if (auto why = core.start(dir); !why.empty()) return why;
    runtime_file = dir / "runtime.json";
    std::ofstream(runtime_file)
        << pellora::common::Json{{"core", {{"httpUrl", core.http_url}, {"wsUrl", core.ws_url}}}}.dump();
    return {};
  }
  BenchSetup() = default;
  BenchSetup(const BenchSetup&) = delete;
  BenchSetup& operator=(const BenchSetup&) = delete;
  ~BenchSetup() {
    if (core.process) core.process->stop();
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }

  std::string display;
  fs::path dir;
  StandInCore core;
  fs::path runtime_file;

 private:
  std::optional<pellora::testing::PrivateXvfb> xvfb_;
};

}  // namespace pellora::kiosk::bench
