// Unpacking speed of extract_zip_safe against the usual tools on the same archives:
//   deflate   vs `bsdtar -x` (libarchive), target at least 0.9 of its speed;
//   Deflate64 vs `7z x`, target at least 0.7 of its speed.
// The inputs (about 200 MB of archive from 400 MB of files) are generated under /tmp and removed afterwards.
// Exit status 1 when a target is missed.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "pellora/common/zip_extract.h"

namespace fs = std::filesystem;

namespace {

// Text-like data (words from a fixed vocabulary) and low-entropy noise, so that the decoder works
// on both matches and literals, as with real model files.
void generate_inputs(const fs::path& src) {
  fs::create_directories(src);
  std::mt19937_64 rng(42);
  std::vector<std::string> words;
  for (int i = 0; i < 4000; ++i) {
    std::string w;
    const int len = 3 + static_cast<int>(rng() % 8);
    for (int j = 0; j < len; ++j) w.push_back(static_cast<char>('a' + rng() % 26));
    words.push_back(w + ' ');
  }
  constexpr std::size_t kFileSize = 40u << 20;
  for (int f = 0; f < 10; ++f) {
    std::string data;
    data.reserve(kFileSize);
    if (f % 2 == 0) {
      while (data.size() < kFileSize) data += words[rng() % words.size()];
    } else {
      while (data.size() < kFileSize) {
        std::uint64_t r = rng();
        for (int k = 0; k < 12; ++k, r >>= 5) data.push_back(static_cast<char>('A' + (r & 31)));
      }
    }
    data.resize(kFileSize);
    std::ofstream(src / ("part" + std::to_string(f) + ".bin"), std::ios::binary) << data;
  }
}

bool run(const std::string& cmd) {
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "command failed: %s\n", cmd.c_str());
    return false;
  }
  return true;
}

// Best of three runs, each into a fresh folder (the clean-up is not timed).
double best_seconds(const fs::path& out, const std::function<bool()>& body) {
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    fs::remove_all(out);
    fs::create_directories(out);
    const auto start = std::chrono::steady_clock::now();
    if (!body()) return -1;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = std::min(best, s);
  }
  fs::remove_all(out);
  return best;
}

bool compare(const char* name, const fs::path& archive, const fs::path& out, const std::string& tool_cmd,
             const char* tool, double target) {
  const double ours = best_seconds(out, [&] {
    auto s = pellora::common::extract_zip_safe(archive, out);
    if (!s) std::fprintf(stderr, "extract_zip_safe: %s\n", s.error().text.c_str());
    return static_cast<bool>(s);
  });
  const double theirs = best_seconds(out, [&] { return run(tool_cmd); });
  if (ours <= 0 || theirs <= 0) return false;
  const double ratio = theirs / ours;
  const double mb = static_cast<double>(fs::file_size(archive)) / (1 << 20);
  std::printf("%-9s archive %.0f MB: extract_zip_safe %.2f s, %s %.2f s, relative speed %.2f (target >= %.2f) %s\n",
              name, mb, ours, tool, theirs, ratio, target, ratio >= target ? "ok" : "MISSED");
  return ratio >= target;
}

}  // namespace

int main() {
  const fs::path dir = fs::path("/tmp") / ("pellora-zip-bench-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  generate_inputs(dir / "src");
  const std::string src = dir.string() + "/src";
  bool ok = run("cd '" + src + "' && 7z a -bd -y -tzip -mm=Deflate -mx=5 -mmt=on '" + dir.string() +
                "/deflate.zip' . >/dev/null") &&
            run("cd '" + src + "' && 7z a -bd -y -tzip -mm=Deflate64 -mx=5 -mmt=on '" + dir.string() +
                "/deflate64.zip' . >/dev/null");
  fs::remove_all(dir / "src");
  if (ok) {
    const fs::path out = dir / "out";
    const bool a = compare("deflate", dir / "deflate.zip", out,
                           "bsdtar -xf '" + (dir / "deflate.zip").string() + "' -C '" + out.string() + "'", "bsdtar -x",
                           0.9);
    const bool b = compare("deflate64", dir / "deflate64.zip", out,
                           "7z x -bd -y '-o" + out.string() + "' '" + (dir / "deflate64.zip").string() + "' >/dev/null",
                           "7z x", 0.7);
    ok = a && b;
  }
  fs::remove_all(dir);
  return ok ? 0 : 1;
}
