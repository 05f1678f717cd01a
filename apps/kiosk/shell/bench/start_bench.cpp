// Cold start of pellora-kiosk until its page's first native call is answered (target < 1.5 s), and
// the memory of the shell with its web processes showing the real front end, side by side with
// headless Chromium showing the same page in the same run (target: at most 0.6 times Chromium's PSS).
// Both pages talk to one stand-in core. Uses $DISPLAY when set, else starts its own Xvfb. The shell
// runs with the environment the supervisor gives its "ui" child: compositing and the DMA-BUF renderer
// off. Exits non-zero only when a target is missed or cannot be measured.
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
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../tests/kiosk_process.h"
#include "pellora/common/atomic_file.h"
#include "pellora/common/json_strict.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using pellora::kiosk::testing::KioskProcess;

namespace {

const fs::path kFrontEndDir = fs::path(PELLORA_SOURCE_DIR) / "apps" / "kiosk" / "dist";
const fs::path kStandInMain = fs::path(PELLORA_SOURCE_DIR) / "tools" / "core-standin" / "dist" / "main.js";
constexpr auto kSettle = 3s;  // after the page has loaded, before its memory is read
constexpr double kMemoryRatioTarget = 0.6;

// A private X server; its display name, or "" when it could not start.
struct Xvfb {
  pid_t pid = -1;
  std::string display;

  bool start() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    ::fcntl(fds[1], F_SETFD, 0);  // only the write end reaches Xvfb
    std::string a[] = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x800x24", "-nolisten", "tcp"};
    char* argv[] = {a[0].data(), a[1].data(), a[2].data(), a[3].data(), a[4].data(),
                    a[5].data(), a[6].data(), a[7].data(), nullptr};
    int rc = posix_spawnp(&pid, "Xvfb", nullptr, nullptr, argv, environ);
    ::close(fds[1]);
    if (rc != 0) {
      ::close(fds[0]);
      return false;
    }
    char buf[32] = {};
    ssize_t n = ::read(fds[0], buf, sizeof buf - 1);
    ::close(fds[0]);
    if (n <= 0) return false;
    display = ":" + std::string(buf, static_cast<std::size_t>(n));
    display.erase(display.find_last_not_of("\n") + 1);
    return true;
  }
  ~Xvfb() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

// A helper program in its own process group; the whole group ends with it.
class GroupChild {
 public:
  GroupChild(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& output) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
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

std::set<pid_t> descendants_and_self(pid_t root) {
  std::set<pid_t> found{root};
  bool grew = true;
  while (grew) {
    grew = false;
    for (const auto& entry : fs::directory_iterator("/proc")) {
      pid_t pid = 0;
      try {
        pid = std::stoi(entry.path().filename().string());
      } catch (...) {
        continue;
      }
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      auto close = line.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 2));
      char state;
      pid_t ppid;
      rest >> state >> ppid;
      if (found.contains(ppid) && found.insert(pid).second) grew = true;
    }
  }
  return found;
}

// Sum of PSS over the processes, in MiB; prints each process's share.
double pss_mib(const std::set<pid_t>& pids) {
  double kib = 0;
  for (pid_t pid : pids) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with("Pss:")) {
        double one = std::stod(line.substr(4));
        std::printf("  %-20s %8.1f MiB\n", name.c_str(), one / 1024.0);
        kib += one;
      }
    }
  }
  return kib / 1024.0;
}

}  // namespace

// The shell's environment for one run, as the supervisor would give it to its "ui" child.
std::vector<std::string> kiosk_environment(const std::string& display, const fs::path& dir, const std::string& run,
                                           const fs::path& runtime_file) {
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

// PSS of headless Chromium showing `url` at the shell's window size, in MiB; 0 when it did not run.
double chromium_pss_mib(const fs::path& dir, const std::string& url) {
  const fs::path profile = dir / "chromium-profile";
  fs::create_directories(profile);
  GroupChild chromium({"chromium", "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                       "--disable-background-networking", "--disable-component-update", "--disable-sync",
                       "--window-size=1280,800", "--user-data-dir=" + profile.string(), url},
                      pellora::kiosk::testing::child_environment({}), dir / "chromium.log");
  if (chromium.pid() <= 0) return 0;
  // Chromium tells nothing when the page is shown; the same page takes the shell well under two
  // seconds from a cold start, so two seconds more than the shell's settling time is ample.
  std::this_thread::sleep_for(kSettle + 2s);
  if (!chromium.running()) return 0;
  return pss_mib(descendants_and_self(chromium.pid()));
}

int main() {
  Xvfb xvfb;
  std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
  if (display.empty()) {
    if (!xvfb.start()) {
      std::fprintf(stderr, "kiosk_start_bench: no display and Xvfb could not start\n");
      return 1;
    }
    display = xvfb.display;
  }
  if (!fs::exists(kFrontEndDir / "index.html") || !fs::exists(kStandInMain)) {
    std::fprintf(stderr, "kiosk_start_bench: the front end and the stand-in core must be built first (scripts/build-frontend)\n");
    return 1;
  }
  std::string tmpl = (fs::temp_directory_path() / "kb-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) return 1;
  const fs::path dir = tmpl;
  struct RemoveDir {
    fs::path dir;
    ~RemoveDir() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } remove_dir{dir};

  StandInCore core;
  if (auto why = core.start(dir); !why.empty()) {
    std::fprintf(stderr, "kiosk_start_bench: %s\n", why.c_str());
    return 1;
  }
  const fs::path runtime_file = dir / "runtime.json";
  std::ofstream(runtime_file) << pellora::common::Json{{"core", {{"httpUrl", core.http_url}, {"wsUrl", core.ws_url}}}}.dump();

  constexpr int kRuns = 5;
  std::vector<double> starts;
  for (int run = 0; run < kRuns; ++run) {
    const std::string name = std::to_string(run);
    auto t0 = std::chrono::steady_clock::now();
    KioskProcess kiosk(PELLORA_KIOSK_BINARY, kiosk_environment(display, dir, name, runtime_file));
    auto answered = pellora::kiosk::testing::wait_for_line(dir / ("events" + name), "invoke ", 30s, &kiosk);
    auto t1 = std::chrono::steady_clock::now();
    if (!answered) {
      std::fprintf(stderr, "kiosk_start_bench: run %d: the page's first call was never answered\n", run);
      return 1;
    }
    starts.push_back(std::chrono::duration<double>(t1 - t0).count());
    kiosk.stop();
  }
  std::sort(starts.begin(), starts.end());
  const double median = starts[starts.size() / 2];
  const bool start_ok = median < 1.5;
  std::printf("cold start to first answered call: median %.3f s of %d (min %.3f, max %.3f; target < 1.5 s): %s\n",
              median, kRuns, starts.front(), starts.back(), start_ok ? "ok" : "MISSED");

  // Memory: the shell, then Chromium, each alone with the same page of the same core.
  double shell_mib = 0;
  {
    KioskProcess kiosk(PELLORA_KIOSK_BINARY, kiosk_environment(display, dir, "memory", runtime_file));
    const fs::path events = dir / "eventsmemory";
    if (!pellora::kiosk::testing::wait_for_line(events, "page-loaded", 30s, &kiosk) ||
        !pellora::kiosk::testing::wait_for_line(events, "invoke get_runtime_config ok", 10s, &kiosk)) {
      std::fprintf(stderr, "kiosk_start_bench: the shell's page did not load\n");
      return 1;
    }
    std::this_thread::sleep_for(kSettle);
    std::printf("pellora-kiosk with the front end:\n");
    shell_mib = pss_mib(descendants_and_self(kiosk.pid()));
    kiosk.stop();
  }
  std::printf("headless Chromium with the same page:\n");
  const double chromium_mib = chromium_pss_mib(dir, core.http_url + "/f/bench/");
  if (chromium_mib <= 0) {
    std::fprintf(stderr, "kiosk_start_bench: headless Chromium did not run (see %s)\n", (dir / "chromium.log").c_str());
    return 1;
  }
  const double ratio = shell_mib / chromium_mib;
  const bool memory_ok = ratio <= kMemoryRatioTarget;
  std::printf("shell + web processes %.1f MB PSS, Chromium %.1f MB PSS: %.2fx (target <= %.1fx): %s\n",
              shell_mib * 1.048576, chromium_mib * 1.048576, ratio, kMemoryRatioTarget, memory_ok ? "ok" : "MISSED");
  return start_ok && memory_ok ? 0 : 1;
}
