// Supervisor benchmarks:
//  - start-up: from the exec of pellora-supervisor to its splash window being mapped on a virtual X
//    server (target: median <= 100 ms over 21 starts, each in an empty folder);
//  - log throughput: 100,000 JSON lines from a pipe through one output pump into the log file.
// Exits 1 only when a target is missed; a bench that cannot run at all says so and counts as missed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "log.h"
#include "pellora/testing/xvfb_server.h"

// Last: Xlib defines macros (Status, Bool) that clash with ordinary names.
#include <X11/Xlib.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kStartRuns = 21;
constexpr double kStartTargetMs = 100.0;

fs::path scratch(const char* name) {
  fs::path d = fs::temp_directory_path() / (std::string("pellora-bench-") + name + "-" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

// Waits up to `limit` for a top-level window to be mapped; true when one was.
bool wait_for_map(Display* display, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify) return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{ConnectionNumber(display), POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(left));
  }
}

// One start in an empty folder: milliseconds from the exec to the splash window's MapNotify.
std::optional<double> time_one_start(Display* display, const std::string& display_name, const fs::path& dir) {
  XSync(display, True);  // drop the events of earlier runs
  const auto start = Clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) _exit(126);
    ::clearenv();
    ::setenv("PATH", "/usr/bin:/bin", 1);
    ::setenv("HOME", dir.c_str(), 1);
    ::setenv("DISPLAY", display_name.c_str(), 1);
    ::setenv("PELLORA_INSTALL_ROOT", dir.c_str(), 1);
    // A core that never gets ready: the supervisor keeps waiting (and its window open) until killed.
    ::setenv("PELLORA_CORE_COMMAND", PELLORA_FAKE_CHILD_BIN " core ready=none", 1);
    ::setenv("PELLORA_MIGRATIONS_DIR", PELLORA_MIGRATIONS_DIR, 1);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(PELLORA_SUPERVISOR_BIN, PELLORA_SUPERVISOR_BIN, static_cast<char*>(nullptr));
    _exit(127);
  }
  const bool mapped = wait_for_map(display, std::chrono::seconds(10));
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  if (!mapped) return std::nullopt;
  return ms;
}

bool bench_startup() {
  pellora::testing::PrivateXvfb server("1280x800x24");
  Display* display = server.display().empty() ? nullptr : XOpenDisplay(server.display().c_str());
  if (!display) {
    std::printf("startup: no virtual X server could be started: MISSED\n");
    return false;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  std::vector<double> times;
  bool ok = true;
  for (int i = 0; i <= kStartRuns && ok; ++i) {
    fs::path dir = scratch("startup");  // an empty folder every time
    auto ms = time_one_start(display, server.display(), dir);
    fs::remove_all(dir);
    if (!ms) {
      std::printf("startup: the splash window was never mapped: MISSED\n");
      ok = false;
    } else if (i > 0) {  // the first start warms the caches
      times.push_back(*ms);
    }
  }
  XCloseDisplay(display);
  if (!ok) return false;
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  ok = median <= kStartTargetMs;
  std::printf("startup: exec to splash window mapped, median %.1f ms, slowest %.1f ms over %d starts "
              "(target <= %.0f ms): %s\n",
              median, times.back(), kStartRuns, kStartTargetMs, ok ? "PASS" : "MISSED");
  return ok;
}

bool bench_log_throughput() {
  constexpr int kLines = 100000;
  fs::path dir = scratch("pump");
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  std::thread writer([fd = fds[1]] {
    std::string buf;
    for (int i = 0; i < kLines; ++i) {
      buf += R"({"level":"info","msg":"request served","route":"/api/v1/tasks","n":)" + std::to_string(i) + "}\n";
      if (buf.size() > std::size_t{64} * 1024) {
        (void)!::write(fd, buf.data(), buf.size());
        buf.clear();
      }
    }
    (void)!::write(fd, buf.data(), buf.size());
    ::close(fd);
  });
  pellora::supervisor::PumpTarget target{dir, "core", "stdout", "bench", 1, {UINT64_MAX, 5}};
  auto start = Clock::now();
  auto status = pellora::supervisor::pump_child_output(target, fds[0]);
  double secs = std::chrono::duration<double>(Clock::now() - start).count();
  writer.join();
  std::ifstream in(dir / "core.log.jsonl");
  long lines = std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
  double rate = kLines / secs;
  bool ok = status && lines == kLines && rate >= 200000;
  std::printf("log throughput: %ld of %d lines in %.3f s = %.0f lines/s (target >= 200000, none lost): %s\n", lines,
              kLines, secs, rate, ok ? "PASS" : "MISSED");
  fs::remove_all(dir);
  return ok;
}

}  // namespace

int main() {
  bool ok = bench_startup();
  ok = bench_log_throughput() && ok;
  return ok ? 0 : 1;
}
