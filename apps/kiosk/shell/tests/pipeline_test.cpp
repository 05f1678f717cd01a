/*
 * Runs the update install from end to end against a local release service and checks what it
 * leaves on disk. A test builds a signed release, may damage the served copy, publishes it and
 * calls run_update_install, which works from the settings saved in the install root. For release
 * 1.0.0, downloads and unpacked files gather under staging/1.0.0, the finished folder ends up as
 * versions/1.0.0, and current.json records the switch. The tests look at these three places after
 * success, refusal, a failed record write and an interrupted run.
 */
#include <gtest/gtest.h>

#include <functional>

#include "pellora/common/sha256.h"
#include "support/release_fixtures.h"
#include "updater/current_install.h"
#include "updater/install_pipeline.h"
#include "updater/install_status.h"
#include "updater/update_config.h"

using namespace pellora::kiosk::updater;
using namespace pellora::kiosk::updater::testing;

namespace {

// An install root configured for the stand-in service and a key made for the test.
struct Fixture : ServedInstallRoot {
  // Must stay declared before config: members are initialised in declaration order, and config's
  // initializer reads the public half of this key.
  Ed25519Key key = generate_key();
  UpdateConfig config{service.latest_url(), true, "", key.public_base64()};

  // The settings are on disk as soon as the fixture exists. A test that edits config afterwards
  // has to call save() again, or the run still sees the earlier values.
  Fixture() { save(); }
  // A separate void function because ASSERT_TRUE returns from the function it stands in, which a
  // constructor does not permit. A failure here ends save() only; the test body carries on.
  void save() { ASSERT_TRUE(save_update_config(ctx, config)); }
  void serve(const ReleaseFiles& files) { service.set_release(served_release(files)); }
  fs::path root() const { return dir.path(); }
};

ServedAsset* find(ServedRelease& r, const std::string& suffix) {
  for (auto& a : r.assets) {
    if (a.name.ends_with(suffix)) return &a;
  }
  return nullptr;
}

// Removes every match, and a suffix without a match leaves the release as it was. Dropping ".json"
// keeps the signature, whose name ends in ".sig".
void drop(ServedRelease& r, const std::string& suffix) {
  std::erase_if(r.assets, [&](const ServedAsset& a) { return a.name.ends_with(suffix); });
}

}  // namespace

TEST(InstallPipeline, StagesTheReleaseAndMakesItCurrent) {
  Fixture f;
  // An unrelated version folder, there to show that an install leaves other versions alone.
  write_text(f.root() / "versions/0.9.0/manifest.json", "{}");
  f.serve(build_release("1.0.0", f.key));
  auto staged = run_update_install(f.ctx);
  ASSERT_TRUE(staged) << staged.error().text;
  // Comparing the dumped text also fixes the key order of the answer.
  EXPECT_EQ(to_json(*staged).dump(), R"({"staged":true,"version":"1.0.0","stagedPath":")" +
                                         (f.root() / "versions/1.0.0").string() + R"(","restartRequired":true})");
  EXPECT_EQ(read_text(f.root() / "versions/1.0.0/bin/pellora-kiosk"), "binary 1.0.0");
  EXPECT_TRUE(fs::exists(f.root() / "versions/0.9.0/manifest.json"));
  auto current = read_current_install(f.root() / "current.json");
  ASSERT_TRUE(current);
  EXPECT_EQ(current->currentVersion, "1.0.0");
  // There was no current.json before the run, so the version replaced is the built-in fallback
  // 0.6.7, not the 0.9.0 folder that happens to lie on disk.
  EXPECT_EQ(current->previousVersion, "0.6.7");
  // The downloads stay in staging after success, and so does the parent folder unpacked/versions.
  // Only the version folder inside it is gone, since it became versions/1.0.0.
  for (const char* kept : {"pellora-1.0.0-windows-x86_64.zip", "pellora-1.0.0-windows-x86_64.zip.sha256",
                           "pellora-release-manifest.json", "pellora-release-manifest.json.sig", "unpacked/versions"}) {
    EXPECT_TRUE(fs::exists(f.root() / "staging/1.0.0" / kept)) << kept;
  }
  EXPECT_FALSE(fs::exists(f.root() / "staging/1.0.0/unpacked/versions/1.0.0"));
  auto status = f.ctx.install_status->snapshot();
  EXPECT_EQ(status->phase, "Version wird bereitgestellt");
  EXPECT_EQ(status->targetVersion, "1.0.0");
  // Phase and target are filled in, yet the status reads idle after a direct call of
  // run_update_install.
  EXPECT_EQ(status->status, "idle");
}

// Each row breaks one thing in an otherwise good release and names the step expected to refuse it.
// Whatever the fault, the installed 1.0.0 folder and current.json must come out unchanged.
TEST(InstallPipeline, FaultsStopThePipelineBeforeTheVersionChanges) {
  using Mutate = std::function<void(Fixture&, ReleaseFiles&, ServedRelease&)>;
  struct Case {
    const char* label;
    // Called after the release is built and before it is published. It may change the saved
    // config, the service's answers, or the served assets; a row that replaces the files has to
    // rebuild the served release as well.
    Mutate mutate;
    const char* error;     // substring of the error text
    // False marks faults found before anything is written to staging. True is only a permission:
    // the loop does not check that the folder is there.
    bool staging_created;  // whether the staging folder may exist afterwards
  } cases[] = {
      {"release 404", [](Fixture& f, ReleaseFiles&, ServedRelease&) { f.service.fail_latest(404, "{}"); },
       "HTTP status 404", false},
      {"malformed release", [](Fixture& f, ReleaseFiles&, ServedRelease&) { f.service.override_latest_body("{\"tag"); },
       "error decoding response body", false},
      {"blank address",
       [](Fixture& f, ReleaseFiles&, ServedRelease&) {
         // A blank address is an ordinary "not configured" answer for check_update, but the
         // install treats it as an error.
         f.config.releaseApiUrl = "";
         f.save();
       },
       "release URL must use GitHub REST API", false},
      {"draft", [](Fixture&, ReleaseFiles&, ServedRelease& r) { r.draft = true; }, "latest release is not stable",
       false},
      {"no suite asset", [](Fixture&, ReleaseFiles&, ServedRelease& r) { drop(r, ".zip"); },
       "no suite asset for windows-x86_64", false},
      {"tag of v only", [](Fixture&, ReleaseFiles&, ServedRelease& r) { r.tag_name = "vvv"; },
       "release version is not a folder name", false},
      {"tag leaving its folder", [](Fixture&, ReleaseFiles&, ServedRelease& r) { r.tag_name = "v../../outside"; },
       "release version is not a folder name", false},
      {"asset name leaving its folder",
       [](Fixture&, ReleaseFiles&, ServedRelease& r) { find(r, ".zip")->name = "../../p-windows-x86_64.zip"; },
       "release asset name is not a plain file name", false},
      {"no public key",
       [](Fixture& f, ReleaseFiles&, ServedRelease&) {
         // Spaces alone count as no key. The run gets as far as creating staging before it asks
         // for one.
         f.config.publicKeyBase64 = "  ";
         f.save();
       },
       "release public key required", true},
      {"no manifest", [](Fixture&, ReleaseFiles&, ServedRelease& r) { drop(r, ".json"); },
       "release manifest asset missing", true},
      {"no signature", [](Fixture&, ReleaseFiles&, ServedRelease& r) { drop(r, ".sig"); },
       "release manifest signature missing", true},
      {"manifest changed by one byte",
       [](Fixture&, ReleaseFiles&, ServedRelease& r) { find(r, ".json")->bytes[5] ^= 1; }, "signature error", true},
      {"signed by another key",
       [](Fixture&, ReleaseFiles& files, ServedRelease& r) {
         // A well-formed signature over the genuine manifest, but made with a fresh key, so only
         // the comparison with the configured public key can refuse it.
         find(r, ".sig")->bytes = base64_encode(generate_key().sign(files.manifest));
       },
       "signature error", true},
      {"signed manifest of another version",
       [](Fixture& f, ReleaseFiles& files, ServedRelease& r) {
         // Properly signed and listing the right archive hash, so the version inside the manifest
         // is the only thing wrong. Without that comparison an older signed manifest could be
         // served under a newer tag.
         std::string m = manifest_text("0.9.0", files.archive_name, pellora::common::sha256_hex(files.archive));
         find(r, ".json")->bytes = m;
         // The signature covers the manifest's exact bytes, so both assets have to be replaced
         // together.
         find(r, ".sig")->bytes = base64_encode(f.key.sign(m));
       },
       "release manifest is for version 0.9.0, not 1.0.0", true},
      {"asset missing at the service",
       [](Fixture&, ReleaseFiles&, ServedRelease& r) { find(r, ".sig")->missing = true; }, "HTTP status 404", true},
      {"truncated archive", [](Fixture&, ReleaseFiles&, ServedRelease& r) { find(r, ".zip")->truncated = true; },
       "error sending request", true},
      {"no checksum asset", [](Fixture&, ReleaseFiles&, ServedRelease& r) { drop(r, ".sha256"); },
       "sha256 asset missing", true},
      {"wrong checksum file",
       [](Fixture&, ReleaseFiles&, ServedRelease& r) { find(r, ".sha256")->bytes = std::string(64, '0') + "  x.zip"; },
       "sha256 mismatch", true},
      {"empty checksum file", [](Fixture&, ReleaseFiles&, ServedRelease& r) { find(r, ".sha256")->bytes = " \n"; },
       "sha256 file empty", true},
      {"archive and checksum replaced",
       [](Fixture& f, ReleaseFiles&, ServedRelease& r) {
         // The new archive and its checksum file agree with each other, so the sha256 comparison
         // passes. The manifest still lists the hash of the first archive, and that is what stops
         // the run.
         ReleaseFiles other = build_release("1.0.0", f.key, {{"versions/1.0.0/evil", "evil", {}}});
         find(r, ".zip")->bytes = other.archive;
         find(r, ".sha256")->bytes = other.sha256_text;
       },
       "archive does not match the signed release manifest", true},
      {"entry leaving the target",
       [](Fixture& f, ReleaseFiles& files, ServedRelease& r) {
         // The whole release is rebuilt and signed with the configured key, so signature and
         // hashes hold and the run gets as far as unpacking.
         files = build_release("1.0.0", f.key, {{"../../escaped", "x", {}}});
         r = served_release(files);
       },
       "zip entry escapes target", true},
      {"absolute entry",
       [](Fixture& f, ReleaseFiles& files, ServedRelease& r) {
         // Joining an absolute path to a folder with std::filesystem drops the folder, so this
         // entry would land in /tmp whatever the target is.
         files = build_release("1.0.0", f.key, {{"/tmp/escaped", "x", {}}});
         r = served_release(files);
       },
       "zip entry escapes target", true},
      {"version folder of another name",
       [](Fixture& f, ReleaseFiles& files, ServedRelease& r) {
         files = build_release("1.0.0-beta", f.key);
         r = served_release(files);
         // Has to follow served_release, which replaces all of r including its tag.
         r.tag_name = "v1.0.0";
         // A manifest for the tag's version that lists this archive, so only the folder is wrong.
         std::string m = manifest_text("1.0.0", files.archive_name, pellora::common::sha256_hex(files.archive));
         find(r, ".json")->bytes = m;
         find(r, ".sig")->bytes = base64_encode(f.key.sign(m));
       },
       "staged manifest missing", true},
  };
  for (const auto& c : cases) {
    // A new root and service for each row, so a changed config or a forced service fault cannot
    // reach the next one.
    Fixture f;
    // The installed folder has the same version as the release, so a replacement made too early
    // would show as a changed manifest.
    write_text(f.root() / "versions/1.0.0/manifest.json", "old");
    write_text(f.root() / "current.json", R"({"currentVersion": "0.9.0", "previousVersion": null})");
    const std::string current_before = read_text(f.root() / "current.json");
    ReleaseFiles files = build_release("1.0.0", f.key);
    ServedRelease served = served_release(files);
    c.mutate(f, files, served);
    f.service.set_release(served);
    auto staged = run_update_install(f.ctx);
    ASSERT_FALSE(staged) << c.label;
    // Only part of the text is compared, as a row gives just the portion that identifies the
    // fault.
    EXPECT_NE(staged.error().text.find(c.error), std::string::npos) << c.label << ": " << staged.error().text;
    EXPECT_EQ(read_text(f.root() / "current.json"), current_before) << c.label;
    EXPECT_EQ(read_text(f.root() / "versions/1.0.0/manifest.json"), "old") << c.label;
    if (!c.staging_created) {
      EXPECT_FALSE(fs::exists(f.root() / "staging")) << c.label;
    }
    EXPECT_FALSE(fs::exists(f.root().parent_path() / "escaped")) << c.label;
    EXPECT_FALSE(fs::exists("/tmp/escaped")) << c.label;
    // Tag "v../../outside" gives the version "../../outside"; joined to the versions or staging
    // folder it would end up beside the install root.
    EXPECT_FALSE(fs::exists(f.root().parent_path() / "outside")) << c.label;
  }
}

// The run fails for want of a checksum asset, and the archive found in staging afterwards proves
// the order of the two steps.
TEST(InstallPipeline, ChecksumAssetIsLookedForAfterTheArchiveDownload) {
  Fixture f;
  ServedRelease r = served_release(build_release("1.0.0", f.key));
  drop(r, ".sha256");
  f.service.set_release(r);
  ASSERT_FALSE(run_update_install(f.ctx));
  EXPECT_TRUE(fs::exists(f.root() / "staging/1.0.0/pellora-1.0.0-windows-x86_64.zip"));
}

// Release and current version are both 1.0.0. Copying current into previous as usual would record
// 1.0.0 twice and lose 0.9.0, the only version to roll back to.
TEST(InstallPipeline, ReinstallOfTheCurrentVersionKeepsItsWayBack) {
  Fixture f;
  write_text(f.root() / "versions/1.0.0/stale.txt", "from the old copy");
  write_text(f.root() / "versions/1.0.0/manifest.json", "old");
  write_text(f.root() / "current.json", R"({"currentVersion": "1.0.0", "previousVersion": "0.9.0"})");
  f.serve(build_release("1.0.0", f.key));
  ASSERT_TRUE(run_update_install(f.ctx));
  auto current = read_current_install(f.root() / "current.json");
  EXPECT_EQ(current->currentVersion, "1.0.0");
  EXPECT_EQ(current->previousVersion, "0.9.0");
  // The folder is replaced as a whole, not merged, so files the new release does not bring
  // disappear.
  EXPECT_FALSE(fs::exists(f.root() / "versions/1.0.0/stale.txt"));
  EXPECT_NE(read_text(f.root() / "versions/1.0.0/manifest.json"), "old");
  // The old folder waits under this name during the exchange and must be gone once the install has
  // succeeded.
  EXPECT_FALSE(fs::exists(f.root() / "staging/1.0.0/replaced"));
}

// The record is written after the folders have been exchanged, so a failure there has to undo the
// exchange: the old folder returns to versions and the new one to staging.
TEST(InstallPipeline, FailedRecordWritePutsTheOldVersionBack) {
  Fixture f;
  write_text(f.root() / "versions/1.0.0/manifest.json", "old");
  write_text(f.root() / "current.json", R"({"currentVersion": "0.9.0"})");
  // The temporary file's name is taken by a folder: writing current.json fails.
  fs::create_directories(f.root() / "current.tmp");
  f.serve(build_release("1.0.0", f.key));
  auto staged = run_update_install(f.ctx);
  ASSERT_FALSE(staged);
  EXPECT_EQ(read_text(f.root() / "versions/1.0.0/manifest.json"), "old");
  EXPECT_EQ(read_current_install(f.root() / "current.json")->currentVersion, "0.9.0");
  EXPECT_TRUE(fs::exists(f.root() / "staging/1.0.0/unpacked/versions/1.0.0/manifest.json"));
  // Once the write works again the same staging folder is used.
  fs::remove(f.root() / "current.tmp");
  ASSERT_TRUE(run_update_install(f.ctx));
  // The failed attempt left no trace in the record: the retry still sees 0.9.0 as the version it
  // replaces.
  EXPECT_EQ(read_current_install(f.root() / "current.json")->previousVersion, "0.9.0");
}

TEST(InstallPipeline, InterruptedReplaceIsRecovered) {
  Fixture f;
  // A run that stopped after moving the old folder aside: it is the only copy left.
  write_text(f.root() / "staging/1.0.0/replaced/manifest.json", "old");
  f.serve(build_release("1.0.0", f.key));
  ServedRelease broken = served_release(build_release("1.0.0", f.key));
  drop(broken, ".sha256");
  f.service.set_release(broken);
  ASSERT_FALSE(run_update_install(f.ctx));
  // With no versions/1.0.0 on disk, a failing run that tidied this folder away would destroy the
  // last copy.
  EXPECT_TRUE(fs::exists(f.root() / "staging/1.0.0/replaced/manifest.json"));
  f.serve(build_release("1.0.0", f.key));
  ASSERT_TRUE(run_update_install(f.ctx));
  // Now that versions/1.0.0 is in place, the folder set aside is no longer needed.
  EXPECT_FALSE(fs::exists(f.root() / "staging/1.0.0/replaced"));
  EXPECT_TRUE(fs::exists(f.root() / "versions/1.0.0/bin/pellora-kiosk"));
}

TEST(InstallPipeline, LeftoversOfAnEarlierAttemptStayOutOfTheVersion) {
  Fixture f;
  write_text(f.root() / "staging/1.0.0/unpacked/versions/1.0.0/leftover.dll", "x");
  write_text(f.root() / "staging/1.0.0/unpacked/other/kept.txt", "x");
  f.serve(build_release("1.0.0", f.key));
  ASSERT_TRUE(run_update_install(f.ctx));
  // Unpacking over the old staging content would have carried this file into the installed
  // version.
  EXPECT_FALSE(fs::exists(f.root() / "versions/1.0.0/leftover.dll"));
  // Only the version's own folder is cleared before unpacking; other content of unpacked stays.
  EXPECT_TRUE(fs::exists(f.root() / "staging/1.0.0/unpacked/other/kept.txt"));
}

TEST(InstallPipeline, ManifestNamesAndOrder) {
  Fixture f;
  ReleaseFiles files = build_release("1.0.0", f.key);
  ServedRelease r = served_release(files);
  // The older manifest name first, a decoy with the current name after it, the signature under
  // the current name: the first manifest in the release's order is the one proven.
  find(r, ".json")->name = "vessa-release-manifest.json";
  // The decoy's bytes do not fit the signature, so the run could not succeed if it chose by name
  // instead of by position.
  r.assets.push_back({5, "pellora-release-manifest.json", "decoy", {}, std::nullopt, false});
  f.service.set_release(r);
  auto staged = run_update_install(f.ctx);
  ASSERT_TRUE(staged) << staged.error().text;
}

TEST(InstallPipeline, TokenGoesOnlyToTheReleaseService) {
  Fixture f;
  f.config.githubToken = "secret-token";
  f.save();
  f.serve(build_release("1.0.0", f.key));
  // Asset requests are now redirected to a storage address, which the service marks in its request
  // log.
  f.service.redirect_assets(true);
  ASSERT_TRUE(run_update_install(f.ctx));
  int storage = 0;
  for (const auto& req : f.service.requests()) {
    if (req.storage) {
      ++storage;
      // The token must not follow the redirect.
      EXPECT_EQ(req.authorization, "") << req.path;
    } else {
      EXPECT_EQ(req.authorization, "Bearer secret-token") << req.path;
      // GitHub's asset address answers with JSON metadata unless the binary type is asked for.
      if (req.path.find("/assets/") != std::string::npos) {
        EXPECT_EQ(req.accept, "application/octet-stream");
      }
    }
  }
  // One each for manifest, signature, archive and checksum. The count also proves that the storage
  // branch above really ran.
  EXPECT_EQ(storage, 4);
}

TEST(InstallPipeline, ForegroundRunRefusedWhileABackgroundRunIsOn) {
  Fixture f;
  // Claims the shared install status the way a background run does, without starting one.
  ASSERT_TRUE(f.ctx.install_status->begin_background());
  auto staged = install_update_now(f.ctx);
  ASSERT_FALSE(staged);
  EXPECT_EQ(staged.error().text, "update installation already running");
  // The refusal comes before any contact with the service.
  EXPECT_TRUE(f.service.requests().empty());
}
