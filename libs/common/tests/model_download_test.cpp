/*
 * Checks the steps of a model download: whether an address is on an allowlist, whether a file has
 * the expected SHA-256, and how a verified download replaces its target. The data goes to a
 * temporary file beside the target, which takes the target's place only after the check, so a
 * failed attempt must leave the old file as it was. The download tests serve the content from a
 * loopback server into a scratch folder and count the folder's entries to find leftovers.
 */
#include "pellora/common/model_download.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "pellora/common/atomic_file.h"
#include "pellora/common/sha256.h"
#include "support/loopback_http_server.h"
#include "support/scratch.h"

using namespace pellora::common;
namespace fs = std::filesystem;

namespace {

// Counts the direct entries only. The iterator throws when the folder does not exist, so a caller
// also relies on the folder being there.
std::size_t entries_in(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

}  // namespace

TEST(Allowlist, PrefixMustEndAtABoundary) {
  struct Case {
    const char* url;
    const char* entry;
    bool allowed;
  } cases[] = {
      {"https://models.test/a.task", "https://models.test", true},
      {"https://models.test", "https://models.test", true},
      {"https://models.test?x=1", "https://models.test", true},
      {"https://models.test/a.task", "https://models.test/", true},
      {"https://models.test.evil.example/a.task", "https://models.test", false},
      {"https://models.test@evil.example/a.task", "https://models.test", false},
      {"https://models.test:8443/a.task", "https://models.test", false},
      {"https://models.test/models2/a", "https://models.test/models", false},
      {"https://models.test/models/a", "https://models.test/models", true},
      {"https://MODELS.test/a", "https://models.test", false},  // bytes, case included
      {"https://models.test/a", "https://models.test/a", true},
  };
  for (const auto& c : cases) EXPECT_EQ(url_prefix_at_boundary(c.url, c.entry), c.allowed) << c.url << " / " << c.entry;
}

// An empty list allows nothing, whereas an empty entry allows everything or nothing depending on
// the mode. A blank address is refused even when an empty entry matches everything.
TEST(Allowlist, BlankAddressesEmptyListsAndEmptyEntries) {
  const std::vector<std::string> none;
  const std::vector<std::string> empty_entry{""};
  const std::vector<std::string> blanks{"  "};
  const std::vector<std::string> host{"https://h"};
  EXPECT_FALSE(url_is_allowlisted("https://h/x", none, EmptyAllowlistEntry::MatchesEverything));
  EXPECT_TRUE(url_is_allowlisted("https://anything/x", empty_entry, EmptyAllowlistEntry::MatchesEverything));
  EXPECT_FALSE(url_is_allowlisted("https://anything/x", empty_entry, EmptyAllowlistEntry::Ignored));
  EXPECT_FALSE(url_is_allowlisted(" \t", empty_entry, EmptyAllowlistEntry::MatchesEverything));
  // An entry of two spaces does not match everything as an empty one does, nor does it match an
  // address that starts with the same two spaces.
  EXPECT_FALSE(url_is_allowlisted("  https://h/x", blanks, EmptyAllowlistEntry::MatchesEverything));
  // The address is not trimmed before the comparison, so one leading space is enough to refuse it.
  EXPECT_FALSE(url_is_allowlisted(" https://h/x", host, EmptyAllowlistEntry::MatchesEverything));
  EXPECT_TRUE(url_is_allowlisted("https://h/x", host, EmptyAllowlistEntry::Ignored));
}

TEST(VerifyDigest, TrimsAndIgnoresCase) {
  pellora::testing::ScratchDir scratch;
  const fs::path& dir = scratch.path();
  ASSERT_TRUE(write_file_atomic(dir / "f", "abc"));
  std::string hex = sha256_hex("abc");
  std::string upper = hex;
  // The cast matters because toupper is undefined for negative values other than EOF, and char may
  // be signed.
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_TRUE(verify_file_sha256(dir / "f", " " + upper + "\n"));
  // Dropping the first digit leaves 63 characters, which must count as a mismatch and not as a
  // partial match.
  auto bad = verify_file_sha256(dir / "f", hex.substr(1));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text, "sha256 mismatch");
  auto detailed = verify_file_sha256(dir / "f", "00", MismatchText::Detailed);
  ASSERT_FALSE(detailed);
  EXPECT_EQ(detailed.error().text,
            fmt::format("sha256 mismatch for {}: expected 00, got {}", (dir / "f").string(), hex));
  // A file that cannot be read is an Io error, so callers can tell it from a wrong digest.
  EXPECT_EQ(verify_file_sha256(dir / "missing", hex).error().kind, ErrorKind::Io);
}

TEST(DownloadVerified, TempNameBesideTarget) {
  EXPECT_EQ(default_download_temp("/m/gesture_recognizer.task"), fs::path("/m/gesture_recognizer.download"));
  EXPECT_EQ(default_download_temp("/m/buffalo_m.zip"), fs::path("/m/buffalo_m.download"));
  EXPECT_EQ(default_download_temp("/m/plain"), fs::path("/m/plain.download"));
  // Swapping the extension for ".download" would give the target's own name here, and the download
  // would write over the file it is meant to protect. A longer name keeps the two apart.
  EXPECT_EQ(default_download_temp("/m/x.download"), fs::path("/m/x.download.part.download"));
}

TEST(DownloadVerified, CheckedBeforeItReplacesTheTarget) {
  pellora::testing::LoopbackHttpServer s;
  s.server.Get("/model", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("new model", "application/octet-stream");
  });
  s.server.Get("/gone", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  s.start();
  pellora::testing::ScratchDir scratch;
  const fs::path& dir = scratch.path();
  fs::path target = dir / "sub" / "m.task";
  fs::create_directories(target.parent_path());
  ASSERT_TRUE(write_file_atomic(target, "old model"));

  // The cases share one target and run in order: the first two must leave "old model" in place,
  // and the third replaces it. The fourth finds "new model" already there, so it is the success of
  // the call that shows a blank digest is accepted.
  struct Case {
    std::string path;
    std::string sha256;
    bool ok;
    std::string content_after;
  } cases[] = {
      {"/model", std::string(64, '0'), false, "old model"},  // mismatch: old file stays
      {"/gone", "", false, "old model"},                     // HTTP error: old file stays
      {"/model", sha256_hex("new model"), true, "new model"},
      {"/model", "  ", true, "new model"},  // blank digest: not checked
  };
  for (const auto& c : cases) {
    VerifiedDownload d;
    d.url = s.base() + c.path;
    d.target = target;
    d.sha256 = c.sha256;
    auto r = download_verified(d);
    EXPECT_EQ(r.has_value(), c.ok) << c.path << " " << (r ? "" : r.error().text);
    EXPECT_EQ(read_file(target).value(), c.content_after) << c.path;
    // The temporary file would lie in this same folder, so a count of 1 means that only the target
    // is left, after failures as well as successes.
    EXPECT_EQ(entries_in(target.parent_path()), 1u) << "temporary file left behind after " << c.path;
  }
}

TEST(DownloadVerified, CreatesTheTargetFolderAndNamesTheTargetInDetailedMismatch) {
  pellora::testing::LoopbackHttpServer s;
  s.server.Get("/model", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
  s.start();
  pellora::testing::ScratchDir scratch;
  const fs::path& dir = scratch.path();
  VerifiedDownload d;
  d.url = s.base() + "/model";
  d.target = dir / "a" / "b" / "m.zip";
  // Too short to be a SHA-256, so it cannot match, and it must appear unchanged in the message.
  d.sha256 = "ab";
  d.mismatch_text = MismatchText::Detailed;
  auto r = download_verified(d);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text,
            fmt::format("sha256 mismatch for {}: expected ab, got {}", d.target.string(), sha256_hex("x")));
  EXPECT_FALSE(fs::exists(d.target));
  // The folder "a/b" was created by the download and stays after the mismatch, but neither the
  // target nor a temporary file remains in it.
  EXPECT_EQ(entries_in(d.target.parent_path()), 0u);
  // The same request with the right digest must now succeed, so the failed attempt leaves nothing
  // behind that blocks a retry.
  d.sha256 = sha256_hex("x");
  ASSERT_TRUE(download_verified(d));
  EXPECT_EQ(read_file(d.target).value(), "x");
}
