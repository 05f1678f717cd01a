// The memory of pellora-kiosk showing the family home of the demo family while the family's data
// changes: every 5 s something changes through the core's API (change_data.mjs; by default one step of
// a family's day: a task done and taken back, a note pinned and removed, stars changed, a new task
// confirmed, a task and a note renamed), each change announced to the page, which refetches what
// changed and redraws its widgets. Headless Chromium shows the same page of the same core beside it.
// Runs for 10 minutes, read every 30 s. Target: the shell's memory that is not backed by files
// (anonymous and shared-memory pages, as PSS, summed over the shell, its web process and its network
// process) grows by at most 10 % from minute 3 to the end (each end taken as the median of three
// readings). Chromium's is shown beside it for comparison.
// PELLORA_BENCH_LIVE_MINUTES, PELLORA_BENCH_SAMPLE_SECONDS and PELLORA_BENCH_CHANGE_SECONDS change a
// run by hand, PELLORA_BENCH_CHANGES the kind of change ("rename", "day" or "all", as change_data.mjs
// takes them). Uses $DISPLAY when set, else starts its own Xvfb at 1920x1080. Exits non-zero only
// when the target is missed or cannot be measured.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kiosk_bench_support.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace pellora::kiosk::bench;
using pellora::kiosk::testing::KioskProcess;

namespace {

const fs::path kChanger = fs::path(PELLORA_SOURCE_DIR) / "apps" / "kiosk" / "shell" / "bench" / "change_data.mjs";

// Memory not backed by files, in MiB: anonymous and shared-memory pages as PSS (shared memory between
// the shell and its web process is counted once that way).
double non_file_mib(pid_t pid) { return rollup_mib(pid, "Pss_Anon:") + rollup_mib(pid, "Pss_Shmem:"); }

double non_file_mib(const std::set<pid_t>& pids) {
  double mib = 0;
  for (pid_t pid : pids) mib += non_file_mib(pid);
  return mib;
}

// The shell's processes by name, each with its memory not backed by files:
// "pellora-kiosk 40.1, WebKitWebProces 150.2, ...".
std::string by_process(const std::set<pid_t>& pids) {
  std::string text;
  for (pid_t pid : pids) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    if (!std::getline(comm, name)) continue;
    char one[64];
    std::snprintf(one, sizeof one, "%s%s %.1f", text.empty() ? "" : ", ", name.c_str(), non_file_mib(pid));
    text += one;
  }
  return text;
}

struct Reading {
  double minutes;
  double kiosk_mib;
  double kiosk_pss_mib;
  double chromium_mib;
  double chromium_pss_mib;
};

}  // namespace

// An exception that escapes ends the benchmark with its message, as a failed run should.
int main() {  // NOLINT(bugprone-exception-escape)
  const double minutes = bench_setting("PELLORA_BENCH_LIVE_MINUTES", 10, 1);
  const double every_s = bench_setting("PELLORA_BENCH_SAMPLE_SECONDS", 30, 1);
  const double change_s = bench_setting("PELLORA_BENCH_CHANGE_SECONDS", 5, 0.1);
  const double warm_up = std::min(3.0, minutes * 0.3);

  BenchSetup setup;
  if (auto why = setup.start("1920x1080x24"); !why.empty()) {
    std::fprintf(stderr, "kiosk_live_memory_bench: %s\n", why.c_str());
    return 1;
  }
  const fs::path& dir = setup.dir;

  KioskProcess kiosk(PELLORA_KIOSK_BINARY, kiosk_environment(setup.display, dir, "live", setup.runtime_file));
  if (!page_shown(dir, "live", kiosk)) {
    std::fprintf(stderr, "kiosk_live_memory_bench: the shell's page did not load\n");
    return 1;
  }
  auto chromium = start_chromium(dir, setup.core.http_url + "/f/bench/", "1920,1080");
  if (!chromium) {
    std::fprintf(stderr, "kiosk_live_memory_bench: headless Chromium did not run (see %s)\n",
                 (dir / "chromium.log").c_str());
    return 1;
  }
  const char* kind = getenv("PELLORA_BENCH_CHANGES");
  const std::string changes = kind && *kind ? kind : "day";
  GroupChild changer({"node", kChanger.string(), setup.core.http_url, std::to_string(change_s), changes},
                     pellora::kiosk::testing::child_environment({}), dir / "changes.log");

  std::printf(
      "pellora-kiosk and headless Chromium with the family home, the family's data changed every %.0f s (%s), for "
      "%.0f minutes (memory not backed by files, as PSS, every %.0f s):\n",
      change_s, changes.c_str(), minutes, every_s);
  const auto t0 = std::chrono::steady_clock::now();
  const auto every = std::chrono::duration<double>(every_s);
  std::vector<Reading> readings;
  for (int i = 0;; ++i) {
    std::this_thread::sleep_until(t0 + std::chrono::duration_cast<std::chrono::steady_clock::duration>(every * i));
    const double at = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / 60;
    if (at > minutes + 0.01) break;
    if (!changer.running()) {
      std::fprintf(stderr, "kiosk_live_memory_bench: the data changer ended (see %s)\n", (dir / "changes.log").c_str());
      return 1;
    }
    const auto tree = descendants_and_self(kiosk.pid());
    if (!web_process(tree)) {
      std::fprintf(stderr, "kiosk_live_memory_bench: the web process is gone at minute %.1f\n", at);
      return 1;
    }
    const auto browser = descendants_and_self(chromium->pid());
    readings.push_back({at, non_file_mib(tree), pss_mib(tree, false), non_file_mib(browser), pss_mib(browser, false)});
    const auto& r = readings.back();
    std::printf(
        "  %5.1f min  shell: not file-backed %7.1f MiB (%s), PSS %7.1f MiB   Chromium: %7.1f MiB, PSS %7.1f MiB\n", at,
        r.kiosk_mib, by_process(tree).c_str(), r.kiosk_pss_mib, r.chromium_mib, r.chromium_pss_mib);
    std::fflush(stdout);
  }
  changer.stop();
  chromium->stop();
  kiosk.stop();

  std::vector<std::pair<double, double>> shell;
  shell.reserve(readings.size());
  for (const auto& r : readings) shell.emplace_back(r.minutes, r.kiosk_mib);
  const auto growth = growth_after(shell, warm_up);
  if (!growth) {
    std::fprintf(stderr, "kiosk_live_memory_bench: too few readings after the warm-up\n");
    return 1;
  }
  const Reading& first = *std::find_if(readings.begin(), readings.end(),
                                       [&](const Reading& r) { return r.minutes >= warm_up - 0.01; });
  const bool ok = growth->fraction <= kMemoryGrowthTarget;
  std::printf(
      "shell's memory not backed by files from minute %g: %.1f MiB -> %.1f MiB at %.0f min (%+.1f %%; target <= %+.0f "
      "%%); Chromium %.1f MiB -> %.1f MiB; PSS shell/Chromium at the end %.2f: %s\n",
      warm_up, growth->start_mib, growth->end_mib, growth->end_minutes, growth->fraction * 100,
      kMemoryGrowthTarget * 100, first.chromium_mib, readings.back().chromium_mib,
      readings.back().kiosk_pss_mib / readings.back().chromium_pss_mib, ok ? "ok" : "MISSED");
  return ok ? 0 : 1;
}
