// Serving the largest packed front-end file through the scheme's lookup, unpacking included.
// Target: under 5 ms per request.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "pellora/kiosk/asset_table.h"

namespace pellora::kiosk {
namespace {

// The reference outlives the local `assets`, so packed_front_end() must give a view of
// longer-lived storage, and one that is not empty: max_element would otherwise return end().
const PackedAsset& largest() {
  auto assets = packed_front_end();
  return *std::max_element(assets.begin(), assets.end(),
                           [](const auto& a, const auto& b) { return a.unpacked_size < b.unpacked_size; });
}

void BM_ServeLargestAsset(benchmark::State& state) {
  const AssetTable table(packed_front_end());
  // Found before the loop, so the scan for the largest entry is not timed.
  const std::string path(largest().path);
  for (auto _ : state) {
    auto served = serve_asset(table, path);
    benchmark::DoNotOptimize(served);
  }
  // Counts unpacked bytes, so the reported rate is that of the output, not of the packed input.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * largest().unpacked_size));
}
BENCHMARK(BM_ServeLargestAsset)->Unit(benchmark::kMillisecond);

void BM_ServeClientRoute(benchmark::State& state) {
  const AssetTable table(packed_front_end());
  for (auto _ : state) benchmark::DoNotOptimize(serve_asset(table, "/parents/audit"));
}
BENCHMARK(BM_ServeClientRoute)->Unit(benchmark::kMicrosecond);

// The target check, separate from the report: median of 50 requests.
int check_target() {
  const AssetTable table(packed_front_end());
  const std::string path(largest().path);
  std::vector<double> ms;
  for (int i = 0; i < 50; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    auto served = serve_asset(table, path);
    auto t1 = std::chrono::steady_clock::now();
    // A failed lookup ends the check at once, so a quick miss cannot pass as a quick answer.
    if (!served) return 1;
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  // With 50 sorted times this is index 25, the upper of the two middle ones; a few slow outliers
  // do not move it.
  const double median = ms[ms.size() / 2];
  std::printf("largest packed file %s: %zu bytes packed, %zu unpacked; median %.3f ms (target < 5 ms): %s\n",
              path.c_str(), largest().packed.size(), largest().unpacked_size, median, median < 5.0 ? "ok" : "MISSED");
  return median < 5.0 ? 0 : 1;
}

}  // namespace
}  // namespace pellora::kiosk

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The exit code comes from this check alone, whatever benchmarks the command line selected.
  return pellora::kiosk::check_target();
}
