// Cold start of pellora-kiosk until its page's first native call is answered (target < 1.5 s),
// and the memory of the shell with its web processes once the page is loaded (target < 200 MB PSS).
// Uses $DISPLAY when set, else starts its own Xvfb. The shell runs with the environment the
// supervisor gives its "ui" child: compositing and the DMA-BUF renderer off.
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

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using pellora::kiosk::testing::KioskProcess;

namespace {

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
  std::string tmpl = (fs::temp_directory_path() / "kb-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) return 1;
  const fs::path dir = tmpl;
  std::ofstream(dir / "runtime.json") << R"({"core":{"httpUrl":"http://127.0.0.1:45678","wsUrl":"ws://127.0.0.1:45678"}})";

  constexpr int kRuns = 5;
  std::vector<double> starts;
  double memory = 0;
  for (int run = 0; run < kRuns; ++run) {
    const fs::path runtime_dir = dir / ("x" + std::to_string(run));
    fs::create_directories(runtime_dir);
    fs::permissions(runtime_dir, fs::perms::owner_all, fs::perm_options::replace);
    const fs::path events = dir / ("events" + std::to_string(run));
    auto env = pellora::kiosk::testing::child_environment({
        {"DISPLAY", display},
        {"XDG_RUNTIME_DIR", runtime_dir.string()},
        {"XDG_DATA_HOME", (dir / "data").string()},
        {"XDG_CACHE_HOME", (dir / "cache").string()},
        {"PELLORA_RUNTIME_FILE", (dir / "runtime.json").string()},
        {"PELLORA_KIOSK_TEST_EVENTS", events.string()},
        {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
        {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
        {"NO_AT_BRIDGE", "1"},
    });
    auto t0 = std::chrono::steady_clock::now();
    KioskProcess kiosk(PELLORA_KIOSK_BINARY, env);
    auto answered = pellora::kiosk::testing::wait_for_line(events, "invoke ", 30s, &kiosk);
    auto t1 = std::chrono::steady_clock::now();
    if (!answered) {
      std::fprintf(stderr, "kiosk_start_bench: run %d: the page's first call was never answered\n", run);
      fs::remove_all(dir);
      return 1;
    }
    starts.push_back(std::chrono::duration<double>(t1 - t0).count());
    if (run == 0) {
      pellora::kiosk::testing::wait_for_line(events, "page-loaded", 10s, &kiosk);
      std::this_thread::sleep_for(2s);
      memory = pss_mib(descendants_and_self(kiosk.pid()));
    }
    kiosk.stop();
  }
  fs::remove_all(dir);
  std::sort(starts.begin(), starts.end());
  const double median = starts[starts.size() / 2];
  std::printf("cold start to first answered call: median %.3f s of %d (min %.3f, max %.3f; target < 1.5 s): %s\n",
              median, kRuns, starts.front(), starts.back(), median < 1.5 ? "ok" : "MISSED");
  const double megabytes = memory * 1.048576;
  std::printf("shell + web processes with the page loaded: %.1f MB PSS (target < 200 MB): %s\n", megabytes,
              megabytes < 200 ? "ok" : "MISSED");
  return median < 1.5 && megabytes < 200 ? 0 : 1;
}
