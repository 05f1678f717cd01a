// Vision sidecar benchmarks, each checked against its target:
//  - event framing: envelopes made and serialised per second;
//  - idle: the program in MOTION_ONLY with the mock camera, connected to a loopback core: CPU share
//    of one core and resident memory, at the default rate and at the demo's 5 cycles a second;
//  - reconnect: the core goes away and comes back on the same port; the time from the end of the
//    sidecar's run to its next connection (the reconnect delay of 2.0 s plus connecting);
//  - core closes: the core closes the socket 3 s after the handshake; the time from the close to the
//    next connection (2.0 s to 2.6 s);
//  - deep command: a command of a million nested arrays (and one of ten megabytes) between two status
//    requests; the time until the second is answered (health events held for less than 2 s);
//  - no camera: the OpenCV provider on a machine without a camera reconnects about every 2 s; its
//    resident memory between 20 s and 110 s after the start (growth below 4 MB).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "protocol.h"
#include "support/bench_main.h"
#include "test_vision_core.h"

using Clock = std::chrono::steady_clock;
using namespace pellora::vision;

namespace {

bool bench_framing() {
  constexpr int kEvents = 200000;
  OrderedJson payload{
      {"status", "READY"}, {"cameraConnected", true}, {"mode", "MOTION_ONLY"}, {"cameraId", "mock-camera-01"}};
  std::size_t bytes = 0;
  auto start = Clock::now();
  for (int i = 0; i < kEvents; ++i)
    bytes += to_dict(make_event("vision-kiosk", "vision.health", payload)).dump().size();
  double secs = std::chrono::duration<double>(Clock::now() - start).count();
  double rate = kEvents / secs;
  bool ok = rate >= 100000;
  std::printf("event framing: %d envelopes (%zu bytes) in %.3f s = %.0f/s (target >= 100000/s): %s\n", kEvents, bytes,
              secs, rate, ok ? "PASS" : "FAIL");
  return ok;
}

// The sidecar as a child process, its standard output read line by line with arrival times.
class Sidecar {
 public:
  Sidecar(const std::string& core_url, const std::vector<std::pair<std::string, std::string>>& extra) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], 1);
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      ::clearenv();
      ::setenv("PATH", "/usr/bin:/bin", 1);
      ::setenv("PELLORA_CORE_VISION_WS", core_url.c_str(), 1);
      ::setenv("PELLORA_VISION_SECRET", "bench-secret", 1);
      for (const auto& [k, v] : extra) ::setenv(k.c_str(), v.c_str(), 1);
      // The loopback core's listening socket stays with the benchmark.
      ::close_range(3, ~0U, 0);
      ::execl(PELLORA_VISION_BIN, PELLORA_VISION_BIN, static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(fds[1]);
    reader_ = std::thread([this, fd = fds[0]] {
      std::string pending;
      char buf[4096];
      for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        pending.append(buf, static_cast<std::size_t>(n));
        for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n')) {
          std::lock_guard lock(mutex_);
          lines_.emplace_back(Clock::now(), pending.substr(0, nl));
          pending.erase(0, nl + 1);
        }
      }
      ::close(fd);
    });
  }
  ~Sidecar() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    reader_.join();
  }
  pid_t pid() const { return pid_; }
  // The arrival time of the first line after `after` that holds `text`.
  std::optional<Clock::time_point> line_with(const std::string& text, Clock::time_point after) {
    std::lock_guard lock(mutex_);
    for (const auto& [at, line] : lines_) {
      if (at >= after && line.find(text) != std::string::npos) return at;
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::vector<std::pair<Clock::time_point, std::string>> lines_;
};

// User plus system CPU time of a process, in seconds.
double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string f;
  unsigned long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stoul(f);
    if (i == 15) stime = std::stoul(f);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

long rss_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

bool bench_idle(const char* label, const std::vector<std::pair<std::string, std::string>>& extra) {
  pellora::vision::testing::TestVisionCore core;
  Sidecar sidecar(core.address(), extra);
  if (!core.wait_messages(4)) {
    std::printf("idle %s: the sidecar did not connect: FAIL\n", label);
    return false;
  }
  std::this_thread::sleep_for(std::chrono::seconds(2));
  double cpu0 = cpu_seconds(sidecar.pid());
  auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(12));
  double cpu = cpu_seconds(sidecar.pid()) - cpu0;
  double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  double share = 100.0 * cpu / wall;
  double rss_mb = static_cast<double>(rss_kib(sidecar.pid())) / 1024.0;
  bool ok = share < 1.0 && rss_mb < 60.0;
  std::printf("idle %s: %.2f %% of a core over %.0f s, RSS %.1f MB (targets < 1 %%, < 60 MB): %s\n", label, share, wall,
              rss_mb, ok ? "PASS" : "FAIL");
  return ok;
}

bool bench_reconnect() {
  unsigned short port;
  auto core = std::make_unique<pellora::vision::testing::TestVisionCore>();
  port = core->port();
  Sidecar sidecar(core->address(), {{"PELLORA_VISION_MOTION_FPS", "5"}});
  if (!core->wait_messages(4)) {
    std::printf("reconnect: the sidecar did not connect: FAIL\n");
    return false;
  }
  auto stopped = Clock::now();
  core.reset();
  core = std::make_unique<pellora::vision::testing::TestVisionCore>(port);
  bool connected = core->wait_upgrades(1, std::chrono::seconds(30));
  auto back = Clock::now();
  auto noticed = sidecar.line_with("vision websocket disconnected", stopped);
  if (!connected || !noticed) {
    std::printf("reconnect: the sidecar did not come back: FAIL\n");
    return false;
  }
  double after_notice = std::chrono::duration<double>(back - *noticed).count();
  double notice_delay = std::chrono::duration<double>(*noticed - stopped).count();
  bool ok = after_notice <= 2.2 && notice_delay <= 0.5;
  std::printf("reconnect: run ended %.3f s after the core went (target <= 0.5 s), connected again %.3f s later "
              "(target <= 2.2 s): %s\n",
              notice_delay, after_notice, ok ? "PASS" : "FAIL");
  return ok;
}

bool bench_core_closes() {
  pellora::vision::testing::TestVisionCore core;
  Sidecar sidecar(core.address(), {});
  if (!core.wait_upgrades(1) || !core.wait_messages(4)) {
    std::printf("core closes: the sidecar did not connect: FAIL\n");
    return false;
  }
  std::this_thread::sleep_for(std::chrono::seconds(3));
  auto closed = Clock::now();
  core.close_current();
  bool connected = core.wait_upgrades(2, std::chrono::seconds(30));
  double after_close = std::chrono::duration<double>(Clock::now() - closed).count();
  auto logged = sidecar.line_with("closed by the core with code 1000", closed);
  bool ok = connected && logged && after_close >= 2.0 && after_close <= 2.6;
  std::printf("core closes: connected again %.3f s after the close (target 2.0 to 2.6 s), cause logged: %s: %s\n",
              after_close, logged ? "yes" : "no", ok ? "PASS" : "FAIL");
  return ok;
}

// A status request, a command nested `depth` arrays deep, and a second status request: the time from
// sending the deep command to the answer of the second request.
bool bench_deep_command(std::size_t depth) {
  pellora::vision::testing::TestVisionCore core;
  Sidecar sidecar(core.address(), {{"PELLORA_VISION_MOTION_FPS", "5"}});
  if (!core.wait_messages(4)) {
    std::printf("deep command: the sidecar did not connect: FAIL\n");
    return false;
  }
  const std::string status = R"({"type":"vision.status.request"})";
  core.send(status);
  if (!core.wait_messages(5)) return false;
  std::string deep = R"({"type":"vision.status.request","payload":{"x":)" + std::string(depth, '[') +
                     std::string(depth, ']') + "}}";
  auto sent = Clock::now();
  core.send(deep);
  core.send(status);
  bool answered = core.wait_messages(6, std::chrono::seconds(30));
  double held = std::chrono::duration<double>(Clock::now() - sent).count();
  bool ok = answered && held < 2.0;
  std::printf("deep command: %zu nested arrays (%.1f MB), the next status request answered %.3f s after it "
              "(target < 2 s): %s\n",
              depth, static_cast<double>(deep.size()) / 1e6, held, ok ? "PASS" : "FAIL");
  return ok;
}

bool bench_no_camera_memory() {
  for (int i = 0; i < 10; ++i) {
    if (std::filesystem::exists("/dev/video" + std::to_string(i))) {
      std::printf("no camera: this machine has a camera: SKIPPED\n");
      return true;
    }
  }
  pellora::vision::testing::TestVisionCore core;
  auto start = Clock::now();
  Sidecar sidecar(core.address(), {{"PELLORA_VISION_PROVIDER", "opencv"}});
  std::this_thread::sleep_until(start + std::chrono::seconds(20));
  long rss_20 = rss_kib(sidecar.pid());
  std::size_t connections_20 = core.upgrades().size();
  std::this_thread::sleep_until(start + std::chrono::seconds(110));
  long rss_110 = rss_kib(sidecar.pid());
  std::size_t connections = core.upgrades().size() - connections_20;
  double growth_mb = static_cast<double>(rss_110 - rss_20) / 1024.0;
  bool ok = rss_20 > 0 && rss_110 > 0 && connections >= 20 && growth_mb < 4.0;
  std::printf("no camera: RSS %.1f MB at 20 s, %.1f MB at 110 s, growth %.2f MB over %zu connections "
              "(target < 4 MB): %s\n",
              static_cast<double>(rss_20) / 1024.0, static_cast<double>(rss_110) / 1024.0, growth_mb, connections,
              ok ? "PASS" : "FAIL");
  return ok;
}

int run_benches() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  bool ok = bench_framing();
  ok = bench_idle("default rate", {}) && ok;
  ok = bench_idle("5 cycles/s", {{"PELLORA_VISION_MOTION_FPS", "5"}}) && ok;
  ok = bench_reconnect() && ok;
  ok = bench_core_closes() && ok;
  ok = bench_deep_command(1'000'000) && ok;
  ok = bench_deep_command(5'000'000) && ok;
  ok = bench_no_camera_memory() && ok;
  return ok ? 0 : 1;
}

}  // namespace

int main() { return pellora::testing::bench_main("vision_bench", run_benches); }
