/*
 * Tests the side of the updater that asks and decides without installing: which release addresses
 * are accepted, what check_update reports, what get_update_state adds about rolling back, and how
 * rollback_update switches. Checks and states go through a local release service whose address is
 * saved in the install root first. Rollback needs only the files under its root: current.json and
 * the previous version's manifest. Reading state forgives a damaged current.json, while rolling
 * back refuses it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "support/release_fixtures.h"
#include "updater/current_install.h"
#include "updater/release_api.h"
#include "updater/release_check.h"
#include "updater/update_config.h"

using namespace pellora::kiosk::updater;
using namespace pellora::kiosk::updater::testing;

namespace {

// An install root configured for the stand-in service.
struct Fixture : ServedInstallRoot {
  // May be called again in the same test to overwrite the saved settings. The public key is left
  // empty, since these tests check for updates without verifying a release.
  void configure(const std::string& url, bool stable_only = true, const std::string& token = "") {
    ASSERT_TRUE(save_update_config(ctx, {url, stable_only, token, ""}));
  }
};

// The announced size is given separately from the content, which stays empty because no test here
// downloads an asset.
ServedAsset asset(std::uint64_t id, std::string name, std::uint64_t size = 10) {
  return ServedAsset{id, std::move(name), "", {}, size, false};
}

}  // namespace

// The faults are found in a fixed order: wrong prefix, wrong ending, missing owner or repo, then
// unsuitable characters. So "o/r?x=/releases/latest" passes the ending test and fails on the repo
// name "r?x=", while "o//releases/latest" fails earlier because its repo is empty. One trailing
// slash is accepted, two are not.
TEST(ReleaseApiUrl, AddressTest) {
  const std::string prefix = "https://api.github.com/repos/";
  // Pins the length used by the row that cuts the prefix to 28 characters, which removes just its
  // last slash.
  ASSERT_EQ(prefix.size(), 29u);
  const char* kPrefix = "release URL must use GitHub REST API";
  const char* kShape = "release URL must end with /repos/{owner}/{repo}/releases/latest";
  const char* kOwner = "release URL owner/repo missing";
  const char* kName = "release URL owner/repo invalid";
  struct Case {
    std::string url;
    const char* error;  // nullptr: valid
  } cases[] = {
      {prefix + "o/r/releases/latest", nullptr},
      {prefix + "o/r/releases/latest/", nullptr},
      {prefix + "Acme-1/kiosk_2.x/releases/latest", nullptr},
      // Requests carrying the token must not be steered to other paths of the service.
      {prefix + "o/r/releases/latest/extra", kShape},
      {prefix + "o/r/releases/latest//", kShape},
      {prefix + "o/r/releases/latest/../../../../user", kShape},
      {prefix + "../r/releases/latest", kName},
      {prefix + "o/./releases/latest", kName},
      {prefix + "o%2F..%2F../r/releases/latest", kName},
      {prefix + "o/r?x=/releases/latest", kName},
      {prefix + "o/r#/releases/latest", kName},
      {prefix, kShape},
      {prefix.substr(0, 28), kPrefix},
      {"HTTPS://api.github.com/repos/o/r/releases/latest", kPrefix},
      {" " + prefix + "o/r/releases/latest", kPrefix},
      {"", kPrefix},
      {prefix + "o/r/releases/tags/latest", kShape},
      {prefix + "o/r/releases", kShape},
      {prefix + "/r/releases/latest", kOwner},
      {prefix + "o//releases/latest", kOwner},
  };
  UpdaterContext ctx;  // shipped API base
  for (const auto& c : cases) {
    auto s = validate_release_api_url(ctx, c.url);
    if (c.error) {
      ASSERT_FALSE(s) << c.url;
      EXPECT_EQ(s.error().text, c.error) << c.url;
    } else {
      // The streamed text is evaluated only when the expectation fails, so error() is not called
      // on a good result.
      EXPECT_TRUE(s) << c.url << ": " << s.error().text;
    }
  }
  // The accepted address also has to yield its two parts, as later requests are built for that
  // owner and repo.
  auto repo = parse_release_api_url(prefix + "acme/kiosk/releases/latest", kShippedApiBase);
  ASSERT_TRUE(repo);
  EXPECT_EQ(repo->owner, "acme");
  EXPECT_EQ(repo->repo, "kiosk");
}

TEST(CheckUpdate, BlankAddressAnswersWithoutARequest) {
  Fixture f;
  // Spaces and tabs count as no address.
  f.configure("  \t");
  write_text(f.dir.path() / "current.json", R"({"currentVersion": "1.0.0"})");
  auto c = check_update(f.ctx);
  ASSERT_TRUE(c) << c.error().text;
  // Not being configured is a successful answer: the local version is still reported and
  // everything about the release is null.
  EXPECT_EQ(to_json(*c).dump(),
            R"({"configured":false,"updateAvailable":false,"currentVersion":"1.0.0","latestVersion":null,)"
            R"("releaseName":null,"releaseNotes":null,"assetName":null,"assetSizeBytes":null})");
  EXPECT_TRUE(f.service.requests().empty());
}

// Every leading small v is removed from the tag, so "vv1.2.0" gives 1.2.0, but a capital V stays.
// An update is offered whenever the two texts differ, with no ordering: 0.6.6 is offered to 0.6.7,
// and even the empty version from tag "v" counts as new. The suite asset is the first one whose
// name ends exactly in "-windows-x86_64.zip", case included, which is why the last row skips three
// names and takes "b-".
TEST(CheckUpdate, VersionsAndSuiteAsset) {
  struct Case {
    const char* tag;
    const char* current;  // nullptr: no current.json
    std::vector<std::string> assets;
    const char* latest;
    bool available;
    // Empty when no asset fits. For a check that is not an error, unlike for an install.
    std::optional<std::string> asset_name;
  } cases[] = {
      {"v0.6.7", nullptr, {"p-windows-x86_64.zip"}, "0.6.7", false, "p-windows-x86_64.zip"},
      {"0.6.8", nullptr, {}, "0.6.8", true, std::nullopt},
      {"v0.6.6", nullptr, {}, "0.6.6", true, std::nullopt},
      {"vv1.2.0", "1.2.0", {}, "1.2.0", false, std::nullopt},
      {"V1.2.0", "1.2.0", {}, "V1.2.0", true, std::nullopt},
      {"v", "1.0.0", {}, "", true, std::nullopt},
      {"v1.10.0", "1.9.0", {}, "1.10.0", true, std::nullopt},
      {"v2",
       "1",
       {"a-windows-x86_64.zip.sha256", "a-WINDOWS-X86_64.zip", "a-windows-x86_64.ZIP", "b-windows-x86_64.zip",
        "c-windows-x86_64.zip"},
       "2",
       true,
       "b-windows-x86_64.zip"},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.configure(f.service.latest_url());
    if (c.current)
      write_text(f.dir.path() / "current.json", std::string(R"({"currentVersion": ")") + c.current + "\"}");
    ServedRelease r;
    r.tag_name = c.tag;
    std::uint64_t id = 1;
    for (const auto& n : c.assets) {
      r.assets.push_back(asset(id, n, 1000 + id));
      ++id;
    }
    f.service.set_release(r);
    auto check = check_update(f.ctx);
    ASSERT_TRUE(check) << c.tag << ": " << check.error().text;
    EXPECT_TRUE(check->configured);
    EXPECT_EQ(check->latestVersion, c.latest) << c.tag;
    // Without current.json the version is taken to be 0.6.7.
    EXPECT_EQ(check->currentVersion, c.current ? c.current : "0.6.7");
    EXPECT_EQ(check->updateAvailable, c.available) << c.tag;
    EXPECT_EQ(check->assetName, c.asset_name) << c.tag;
    // Name and size come from the same asset, so they are present or absent together.
    EXPECT_EQ(check->assetSizeBytes.has_value(), c.asset_name.has_value());
    // The name a served release has by default; no row sets it.
    EXPECT_EQ(check->releaseName, "Release");
  }
}

// Faults of the service, faults in the body's shape and the stable-only setting, with a fresh
// fixture for each row.
TEST(CheckUpdate, ServiceFaultsAndStableTest) {
  struct Case {
    const char* label;
    // Runs before set_release. A row that forces a status or a raw body relies on that answer
    // still winning after the release is set.
    std::function<void(ReleaseService&, ServedRelease&)> setup;
    bool stable_only;
    const char* error;  // substring; nullptr: succeeds
  } cases[] = {
      {"404", [](ReleaseService& s, ServedRelease&) { s.fail_latest(404, R"({"message":"Not Found"})"); }, true,
       "HTTP status 404"},
      {"malformed", [](ReleaseService& s, ServedRelease&) { s.override_latest_body(R"({"tag_name": )"); }, true,
       "error decoding response body"},
      {"no assets",
       [](ReleaseService& s, ServedRelease&) {
         // A release with an empty asset list is fine, but one without the field is refused as
         // malformed.
         s.override_latest_body(R"({"tag_name": "v1", "draft": false, "prerelease": false})");
       },
       true, "missing field `assets`"},
      {"negative size",
       [](ReleaseService& s, ServedRelease&) {
         // A negative size is refused while reading, so it cannot turn into a huge unsigned
         // number.
         s.override_latest_body(
             R"({"tag_name": "v1", "draft": false, "prerelease": false, "assets": [{"id": 1, "name": "a", "size": -1}]})");
       },
       true, "invalid type for `size`"},
      {"draft refused", [](ReleaseService&, ServedRelease& r) { r.draft = true; }, true,
       "latest release is not stable"},
      {"prerelease refused", [](ReleaseService&, ServedRelease& r) { r.prerelease = true; }, true,
       "latest release is not stable"},
      {"draft allowed", [](ReleaseService&, ServedRelease& r) { r.draft = true; }, false, nullptr},
      {"null name and body",
       [](ReleaseService&, ServedRelease& r) {
         // Name and notes are optional, so null in both must not fail the check.
         r.name.reset();
         r.body.reset();
       },
       true, nullptr},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.configure(f.service.latest_url(), c.stable_only);
    ServedRelease r;
    c.setup(f.service, r);
    f.service.set_release(r);
    auto check = check_update(f.ctx);
    if (c.error) {
      ASSERT_FALSE(check) << c.label;
      EXPECT_NE(check.error().text.find(c.error), std::string::npos) << c.label << ": " << check.error().text;
    } else {
      ASSERT_TRUE(check) << c.label << ": " << check.error().text;
    }
  }
}

TEST(CheckUpdate, BearerTokenOnlyWhenNotBlank) {
  struct Case {
    const char* token;
    const char* header;
  } cases[] = {{"", ""}, {"   ", ""}, {" tok", "Bearer  tok"}};
  // A token of spaces sends no header at all. Any other token goes out untrimmed: " tok" becomes
  // "Bearer  tok" with two spaces, one from the scheme and one from the token.
  for (const auto& c : cases) {
    Fixture f;
    f.configure(f.service.latest_url(), true, c.token);
    ASSERT_TRUE(check_update(f.ctx));
    auto seen = f.service.requests();
    // A check costs exactly one request.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].authorization, c.header);
  }
}

TEST(CheckUpdate, TokenNeverAppearsInErrors) {
  Fixture f;
  f.configure(f.service.latest_url(), true, "very-secret-token");
  f.service.fail_latest(500, "boom");
  auto check = check_update(f.ctx);
  ASSERT_FALSE(check);
  EXPECT_EQ(check.error().text.find("very-secret-token"), std::string::npos);
  // A line break in the token would split the request header. The service is still set to answer
  // 500, so the different error below shows that the token is refused before any reply counts.
  f.configure(f.service.latest_url(), true, "line\nbreak");
  check = check_update(f.ctx);
  ASSERT_FALSE(check);
  // A fixed text that does not quote the token.
  EXPECT_EQ(check.error().text, "github token holds a control character");
}

// Rolling back is possible only if a previous version is recorded and its manifest exists. A
// broken or absent current.json is no error here: it reads as version 0.6.7 with nothing before
// it, even though a manifest for version 1 is on disk.
TEST(UpdateState, RollbackInformation) {
  struct Case {
    const char* current_json;  // nullptr: none
    bool previous_manifest;
    const char* current;
    std::optional<std::string> previous;
    bool can_rollback;
  } cases[] = {
      {R"({"currentVersion": "2", "previousVersion": "1"})", true, "2", "1", true},
      {R"({"currentVersion": "2", "previousVersion": "1"})", false, "2", "1", false},
      {R"({"currentVersion": "2"})", true, "2", std::nullopt, false},
      {"{broken", true, "0.6.7", std::nullopt, false},
      {nullptr, true, "0.6.7", std::nullopt, false},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.configure(f.service.latest_url());
    if (c.current_json) write_text(f.dir.path() / "current.json", c.current_json);
    if (c.previous_manifest) write_text(f.dir.path() / "versions/1/manifest.json", "{}");
    auto state = get_update_state(f.ctx);
    ASSERT_TRUE(state) << state.error().text;
    EXPECT_EQ(state->check.currentVersion, c.current);
    EXPECT_EQ(state->previousVersion, c.previous);
    EXPECT_EQ(state->canRollback, c.can_rollback);
    const auto j = to_json(*state);
    // The eight keys of the plain check plus previousVersion and canRollback.
    EXPECT_EQ(j.size(), 10u);
    EXPECT_EQ(std::prev(j.end()).key(), "canRollback");
  }
  // The state includes the check, so a failing service fails it as a whole, although the rollback
  // facts could be read locally.
  Fixture failing;
  failing.configure(failing.service.latest_url());
  write_text(failing.dir.path() / "current.json", R"({"currentVersion": "2", "previousVersion": "1"})");
  failing.service.fail_latest(404, "{}");
  EXPECT_FALSE(get_update_state(failing.ctx));
}

// Stricter than reading the state: a broken or missing current.json is an error here, because the
// switch has to know both versions for certain.
TEST(Rollback, SwitchesAndRefuses) {
  struct Case {
    const char* current_json;  // nullptr: none
    bool previous_manifest;
    const char* error;  // substring; nullptr: switches
  } cases[] = {
      {R"({"currentVersion": "2", "previousVersion": "1"})", true, nullptr},
      {R"({"currentVersion": "2", "previousVersion": "1"})", false, "previous version manifest missing"},
      {R"({"currentVersion": "2", "previousVersion": null})", true, "no previous version"},
      {R"({"currentVersion": "2", "previousVersion": "../../etc"})", true, "previous version manifest missing"},
      {"{broken", true, "at line 1 column"},
      {nullptr, true, "No such file or directory"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    auto ctx = test_context(dir.path());
    const fs::path file = dir.path() / "current.json";
    if (c.current_json) write_text(file, c.current_json);
    if (c.previous_manifest) write_text(dir.path() / "versions/1/manifest.json", "{}");
    // Kept to prove that a refused rollback leaves the record as it was, byte for byte.
    const std::string before = c.current_json ? read_text(file) : "";
    auto s = rollback_update(ctx);
    if (c.error) {
      ASSERT_FALSE(s) << c.current_json;
      EXPECT_NE(s.error().text.find(c.error), std::string::npos) << s.error().text;
      if (c.current_json) {
        EXPECT_EQ(read_text(file), before);
      }
      continue;
    }
    ASSERT_TRUE(s) << s.error().text;
    // The two versions trade places. The text is compared exactly: two-space indent and no newline
    // at the end.
    EXPECT_EQ(read_text(file), "{\n  \"currentVersion\": \"1\",\n  \"previousVersion\": \"2\"\n}");
    // A second rollback needs versions/2/manifest.json.
    write_text(dir.path() / "versions/2/manifest.json", "{}");
    // Since the first rollback recorded 2 as the previous version, a second one leads back to it.
    ASSERT_TRUE(rollback_update(ctx));
    EXPECT_EQ(read_current_install(file)->currentVersion, "2");
  }
}
