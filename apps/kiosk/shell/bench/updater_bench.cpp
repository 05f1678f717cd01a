// Installs a release of about 100 MB from the stand-in release service end to end and compares it
// with downloading the same archive and unpacking it with `bsdtar -x` by hand. Target: the install
// takes at most 1.5 times as long. Exits 1 when the target is missed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include <fmt/format.h>

#include "pellora/common/http_client.h"
#include "pellora/common/sha256.h"
#include "support/release_fixtures.h"
#include "updater/install_pipeline.h"
#include "updater/update_config.h"

using namespace pellora::kiosk::updater;
using namespace pellora::kiosk::updater::testing;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kTarget = 1.5;
// Each side runs three times and only its fastest round counts, so one slow round caused by other
// load does not decide the result.
constexpr int kRounds = 3;

// 16 files of 7 MiB: seven eighths random bytes, the rest repetitive text (an archive of ~100 MB).
std::vector<ZipEntry> payload(const fs::path& dir, const std::string& version) {
  // The fixed seed gives the same bytes on each run, so results from different runs compare the
  // same payload.
  std::mt19937_64 rng(42);
  std::vector<ZipEntry> entries = {{"versions/" + version + "/manifest.json", "{}", {}}};
  for (int i = 0; i < 16; ++i) {
    std::string bytes(7 << 20, '\0');
    // The size is a multiple of 8: of 7340032 bytes, 6422528 are random and the last 917504 are
    // text. The 8-byte steps below therefore fill the random part without a gap.
    const std::size_t random_part = bytes.size() / 8 * 7;
    for (std::size_t k = 0; k + 8 <= random_part; k += 8) {
      std::uint64_t v = rng();
      std::memcpy(bytes.data() + k, &v, 8);
    }
    // The text is 21 characters long, so the index runs from 0 to 20 and never picks the literal's
    // closing NUL.
    for (std::size_t k = random_part; k < bytes.size(); ++k) bytes[k] = "pellora kiosk update\n"[k % 21];
    const fs::path file = dir / fmt::format("part{}.bin", i);
    write_text(file, bytes);
    entries.push_back({fmt::format("versions/{}/lib/part{}.bin", version, i), "", file});
  }
  return entries;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main() {
  ScratchDir work;
  const std::string version = "9.9.9";
  const Ed25519Key key = generate_key();
  ReleaseFiles files;
  files.version = version;
  files.archive_name = "pellora-" + version + "-windows-x86_64.zip";
  files.archive_file = work.path() / files.archive_name;
  write_zip(files.archive_file, payload(work.path(), version));
  // The digest needs the finished archive. It goes into both the checksum text and the manifest,
  // and the signature is made over the manifest, so the order of these steps matters: a manifest
  // changed after signing would no longer match its signature.
  const std::string digest = pellora::common::sha256_file_hex(files.archive_file).value();
  files.sha256_text = digest + "  " + files.archive_name + "\n";
  files.manifest = manifest_text(version, files.archive_name, digest);
  files.signature = base64_encode(key.sign(files.manifest));
  const auto archive_size = fs::file_size(files.archive_file);

  ReleaseService service;
  service.set_release(served_release(files));

  // Start values in seconds, far above a real round, so the first finished round replaces them.
  double best_manual = 1e9;
  double best_install = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    {
      ScratchDir by_hand;
      // The clock starts once the scratch folder exists and is read before the folder object goes
      // out of scope, so setting up and tearing down are not timed.
      const auto start = Clock::now();
      pellora::common::HttpOptions o;
      o.headers = {"Accept: application/octet-stream"};
      auto r = pellora::common::http_download(service.api_base() + "/repos/acme/kiosk/releases/assets/1",
                                              by_hand.path() / "a.zip", o);
      if (!r) {
        fmt::print(stderr, "download failed: {}\n", r.error().text);
        return 1;
      }
      const std::string cmd = fmt::format("bsdtar -x -f '{}' -C '{}'", (by_hand.path() / "a.zip").string(),
                                          by_hand.path().string());
      if (std::system(cmd.c_str()) != 0) {
        fmt::print(stderr, "bsdtar failed\n");
        return 1;
      }
      best_manual = std::min(best_manual, seconds_since(start));
    }
    {
      ScratchDir root;
      auto ctx = test_context(root.path(), service.api_base());
      // Saved before the clock starts, so writing the configuration is not part of the install
      // time. The public key belongs to the key that signed the manifest above.
      if (!save_update_config(ctx, {service.latest_url(), true, "", key.public_base64()})) return 1;
      const auto start = Clock::now();
      auto staged = run_update_install(ctx);
      if (!staged) {
        fmt::print(stderr, "install failed: {}\n", staged.error().text);
        return 1;
      }
      best_install = std::min(best_install, seconds_since(start));
    }
  }
  // With 1.2 s against 1.0 s the ratio is 1.20 and the target is met; with 1.6 s it is missed and
  // the exit code is 1.
  const double ratio = best_install / best_manual;
  fmt::print("release install of {:.1f} MB archive: install {:.3f} s, download + bsdtar {:.3f} s, ratio {:.2f} "
             "(target <= {:.1f}): {}\n",
             static_cast<double>(archive_size) / 1e6, best_install, best_manual, ratio, kTarget,
             ratio <= kTarget ? "met" : "MISSED");
  return ratio <= kTarget ? 0 : 1;
}
