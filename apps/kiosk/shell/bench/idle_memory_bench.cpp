// The memory of pellora-kiosk left alone with the family home of the demo family (its board with
// every widget, the rain radar animating) for 30 minutes, read every 30 s. Target: after a warm-up
// of 3 minutes the web process's own memory (its anonymous pages: the page's heap, decoded pictures)
// grows by at most 10 % (each end taken as the median of three readings). Its PSS is shown
// too, but that also moves when other programs on the machine map the same libraries. PELLORA_BENCH_IDLE_MINUTES and
// PELLORA_BENCH_SAMPLE_SECONDS shorten a run by hand. Uses $DISPLAY when set, else starts its own Xvfb. Exits non-zero
// only when the target is missed or cannot be measured.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kiosk_bench_support.h"
#include "pellora/testing/xvfb_server.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace pellora::kiosk::bench;
using pellora::kiosk::testing::KioskProcess;

namespace {

struct Reading {
  double minutes;
  double web_mib;  // anonymous PSS of the web process
  double web_pss_mib;
  double all_mib;
};

// Least-squares slope of the web process's PSS over the readings, in MiB per minute.
double slope(const std::vector<Reading>& readings) {
  const double n = static_cast<double>(readings.size());
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const auto& r : readings) {
    sx += r.minutes;
    sy += r.web_mib;
    sxx += r.minutes * r.minutes;
    sxy += r.minutes * r.web_mib;
  }
  const double d = n * sxx - sx * sx;
  return d > 0 ? (n * sxy - sx * sy) / d : 0;
}

}  // namespace

int main() {
  const double minutes = bench_setting("PELLORA_BENCH_IDLE_MINUTES", 30, 1);
  const double every_s = bench_setting("PELLORA_BENCH_SAMPLE_SECONDS", 30, 1);
  const double warm_up = std::min(3.0, minutes / 4);

  BenchSetup setup;
  if (auto why = setup.start(); !why.empty()) {
    std::fprintf(stderr, "kiosk_idle_memory_bench: %s\n", why.c_str());
    return 1;
  }
  const std::string& display = setup.display;
  const fs::path& dir = setup.dir;
  const fs::path& runtime_file = setup.runtime_file;

  KioskProcess kiosk(PELLORA_KIOSK_BINARY, kiosk_environment(display, dir, "idle", runtime_file));
  if (!page_shown(dir, "idle", kiosk)) {
    std::fprintf(stderr, "kiosk_idle_memory_bench: the shell's page did not load\n");
    return 1;
  }
  std::printf("pellora-kiosk with the family home, idle for %.0f minutes (PSS every %.0f s):\n", minutes, every_s);
  const auto t0 = std::chrono::steady_clock::now();
  const auto every = std::chrono::duration<double>(every_s);
  std::vector<Reading> readings;
  for (int i = 0;; ++i) {
    std::this_thread::sleep_until(t0 + std::chrono::duration_cast<std::chrono::steady_clock::duration>(every * i));
    const double at = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / 60;
    if (at > minutes + 0.01) break;
    const auto tree = descendants_and_self(kiosk.pid());
    const auto web = web_process(tree);
    if (!web) {
      std::fprintf(stderr, "kiosk_idle_memory_bench: the web process is gone at minute %.1f\n", at);
      return 1;
    }
    readings.push_back({at, rollup_mib(*web, "Pss_Anon:"), pss_mib({*web}, false), pss_mib(tree, false)});
    std::printf("  %5.1f min  web process: own %7.1f MiB, PSS %7.1f MiB  shell with its processes: PSS %7.1f MiB\n", at,
                readings.back().web_mib, readings.back().web_pss_mib, readings.back().all_mib);
    std::fflush(stdout);
  }
  kiosk.stop();

  std::vector<std::pair<double, double>> own;
  std::vector<Reading> after;
  for (const auto& r : readings) {
    own.emplace_back(r.minutes, r.web_mib);
    if (r.minutes >= warm_up - 0.01) after.push_back(r);
  }
  const auto growth = growth_after(own, warm_up);
  if (!growth) {
    std::fprintf(stderr, "kiosk_idle_memory_bench: too few readings after the warm-up\n");
    return 1;
  }
  const bool ok = growth->fraction <= kMemoryGrowthTarget;
  std::printf(
      "web process's own memory after %.0f min warm-up: %.1f MiB -> %.1f MiB at %.0f min (%+.1f %%, %+.2f MiB/min; target "
      "<= %+.0f %%): %s\n",
      warm_up, growth->start_mib, growth->end_mib, growth->end_minutes, growth->fraction * 100, slope(after),
      kMemoryGrowthTarget * 100, ok ? "ok" : "MISSED");
  return ok ? 0 : 1;
}
