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
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "kiosk_bench_support.h"
#include "pellora/common/http_client.h"
#include "pellora/testing/xvfb_server.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace pellora::kiosk::bench;
using pellora::kiosk::testing::KioskProcess;

namespace {

// Memory is read once the page is shown and its memory has settled: at least kSettleMin after the page
// is there, then two readings a second apart within 1 % (or kSettleLimit at the most).
constexpr auto kSettleMin = 3s;
constexpr auto kSettleLimit = 30s;
constexpr double kMemoryRatioTarget = 0.6;

// The physical pages the processes have in memory, each counted once however many of them map it, in
// MiB: what the group costs on its own. Unlike PSS this does not fall when another instance of the
// same program runs elsewhere on the machine and shares its pages. Nothing when the system hides page
// frame numbers (they read as 0 without CAP_SYS_ADMIN).
std::optional<double> distinct_pages_mib(const std::set<pid_t>& pids) {
  const long page = ::sysconf(_SC_PAGESIZE);
  std::unordered_set<std::uint64_t> frames;
  bool hidden = true;
  for (pid_t pid : pids) {
    const std::string proc = "/proc/" + std::to_string(pid);
    int pagemap = ::open((proc + "/pagemap").c_str(), O_RDONLY | O_CLOEXEC);
    if (pagemap < 0) continue;
    std::ifstream maps(proc + "/maps");
    for (std::string line; std::getline(maps, line);) {
      std::uint64_t from = 0, to = 0;
      if (std::sscanf(line.c_str(), "%lx-%lx", &from, &to) != 2) continue;
      std::vector<std::uint64_t> entries((to - from) / page);
      const ssize_t want = static_cast<ssize_t>(entries.size() * sizeof(std::uint64_t));
      if (::pread(pagemap, entries.data(), want, static_cast<off_t>(from / page * sizeof(std::uint64_t))) != want)
        continue;
      for (std::uint64_t e : entries) {
        if (!(e >> 63)) continue;  // not present
        const std::uint64_t frame = e & ((std::uint64_t{1} << 55) - 1);
        if (frame != 0) hidden = false;
        frames.insert(frame);
      }
    }
    ::close(pagemap);
  }
  if (hidden) return std::nullopt;
  return static_cast<double>(frames.size()) * static_cast<double>(page) / (1024.0 * 1024.0);
}

// How many processes outside `tree` run one of the programs the tree runs. They share those programs'
// pages with the tree, so that its PSS reads lower than it would alone.
int foreign_instances(const std::set<pid_t>& tree) {
  auto exe_of = [](const fs::path& proc) {
    std::error_code ec;
    return fs::read_symlink(proc / "exe", ec);
  };
  std::set<fs::path> programs;
  for (pid_t pid : tree) {
    if (auto exe = exe_of("/proc/" + std::to_string(pid)); !exe.empty()) programs.insert(exe);
  }
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    pid_t pid = 0;
    if (std::sscanf(entry.path().filename().c_str(), "%d", &pid) != 1 || tree.contains(pid)) continue;
    if (programs.contains(exe_of(entry.path()))) ++count;
  }
  return count;
}

// The PSS of `root` and its descendants once the page has loaded and its memory has settled, in MiB;
// the last reading is printed process by process.
double settled_pss_mib(pid_t root) {
  const auto deadline = std::chrono::steady_clock::now() + kSettleLimit;
  std::this_thread::sleep_for(kSettleMin - 1s);
  double last = 0;
  for (;;) {
    std::this_thread::sleep_for(1s);
    const double now = pss_mib(descendants_and_self(root), /*print=*/false);
    const bool steady = last > 0 && std::abs(now - last) <= 0.01 * last;
    last = now;
    if (steady || std::chrono::steady_clock::now() >= deadline) break;
  }
  // Other instances of the same programs (another test's browser, say) would take their share of the
  // pages: wait a while for them to end.
  auto tree = descendants_and_self(root);
  for (int i = 0; i < 60 && foreign_instances(tree) > 0; ++i) std::this_thread::sleep_for(1s);
  tree = descendants_and_self(root);
  if (int others = foreign_instances(tree); others > 0) {
    std::printf("  note: %d other processes run the same programs and share their pages: PSS reads low\n", others);
  }
  const double pss = pss_mib(tree, /*print=*/true);
  if (auto own = distinct_pages_mib(tree)) std::printf("  pages counted once:  %8.1f MiB\n", *own);
  return pss;
}

}  // namespace

// PSS of headless Chromium showing `url` at the shell's window size, in MiB; 0 when it did not run.
double chromium_pss_mib(const fs::path& dir, const std::string& url) {
  auto chromium = start_chromium(dir, url, "1280,800");
  if (!chromium) return 0;
  const double mib = settled_pss_mib(chromium->pid());
  return chromium->running() ? mib : 0;
}

// An exception that escapes ends the benchmark with its message, as a failed run should.
int main() {  // NOLINT(bugprone-exception-escape)
  BenchSetup setup;
  if (auto why = setup.start(); !why.empty()) {
    std::fprintf(stderr, "kiosk_start_bench: %s\n", why.c_str());
    return 1;
  }
  const std::string& display = setup.display;
  const fs::path& dir = setup.dir;
  const fs::path& runtime_file = setup.runtime_file;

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
    if (!page_shown(dir, "memory", kiosk)) {
      std::fprintf(stderr, "kiosk_start_bench: the shell's page did not load\n");
      return 1;
    }
    std::printf("pellora-kiosk with the front end:\n");
    shell_mib = settled_pss_mib(kiosk.pid());
    kiosk.stop();
  }
  std::printf("headless Chromium with the same page:\n");
  const double chromium_mib = chromium_pss_mib(dir, setup.core.http_url + "/f/bench/");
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
