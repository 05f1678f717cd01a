/*
 * Checks where the updater finds its install root and how it reads and writes the two JSON files
 * kept there, update.json and current.json. The two files treat bad content differently: an
 * unreadable update.json gives defaults, while an unreadable current.json is an error that carries
 * the reader's text. Most tests work in a ScratchDir with a context made for it, write a file by
 * hand or through the save function, and read it back. The root lookup test instead fills an
 * UpdaterContext with its own functions, so neither the real environment nor the real program path
 * plays a part.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/release_fixtures.h"
#include "updater/current_install.h"
#include "updater/install_root.h"
#include "updater/update_config.h"

using namespace pellora::kiosk::updater;
using namespace pellora::kiosk::updater::testing;

namespace {

// Passes both address checks. InvalidAddressWritesNothing puts a space in front of it to make an
// address that fails.
const std::string kValidUrl = "https://api.github.com/repos/acme/kiosk/releases/latest";

}  // namespace

// The order is PELLORA_INSTALL_ROOT, then VESSA_INSTALL_ROOT, then the program's fourth parent if
// it looks like an installation, then a Pellora folder in the app data directory.
TEST(InstallRoot, LookupOrder) {
  ScratchDir dir;
  // For K/versions/1.2.0/bin/p the parents are bin, 1.2.0, versions and K, so K is the fourth. It
  // has both markers, the versions folder and current.json.
  const fs::path marked = dir.path() / "K";
  fs::create_directories(marked / "versions" / "1.2.0" / "bin");
  write_text(marked / "current.json", "{}");
  // Has the versions folder but no current.json, so it must not be taken as an install root.
  const fs::path half = dir.path() / "H";
  fs::create_directories(half / "versions" / "1.2.0" / "bin");
  struct Case {
    const char* label;
    // A name absent from the map counts as unset. A name with an empty value counts as set, wins
    // over the older name and gives the empty path.
    std::map<std::string, std::string> env;
    fs::path program;
    fs::path expected;
  } cases[] = {
      {"variable wins",
       {{"PELLORA_INSTALL_ROOT", "/r"}, {"VESSA_INSTALL_ROOT", "/old"}},
       marked / "versions/1.2.0/bin/p",
       "/r"},
      {"empty variable is the empty path", {{"PELLORA_INSTALL_ROOT", ""}, {"VESSA_INSTALL_ROOT", "/old"}}, {}, ""},
      {"older name", {{"VESSA_INSTALL_ROOT", "/old"}}, {}, "/old"},
      {"non-UTF-8 value falls through",
       {{"PELLORA_INSTALL_ROOT", "/r\xFF"}, {"VESSA_INSTALL_ROOT", "/old"}},
       {},
       "/old"},
      {"fourth parent with both markers", {}, marked / "versions/1.2.0/bin/p", marked},
      {"fourth parent without current.json", {}, half / "versions/1.2.0/bin/p", "/data/app.test/Pellora"},
      {"too shallow", {}, "/bin/p", "/data/app.test/Pellora"},
  };
  for (const auto& c : cases) {
    UpdaterContext ctx;
    ctx.env = [env = c.env](const std::string& name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    ctx.program_path = [p = c.program]() -> Result<fs::path> { return p; };
    ctx.app_data_dir = []() -> Result<fs::path> { return fs::path("/data/app.test"); };
    auto root = resolve_install_root(ctx);
    ASSERT_TRUE(root) << c.label;
    EXPECT_EQ(*root, c.expected) << c.label;
  }
  // All sources fail here. The program path error only moves the search on, so the error that
  // reaches the caller is the one from the last source, the data directory.
  UpdaterContext broken;
  broken.env = [](const std::string&) { return std::optional<std::string>{}; };
  broken.program_path = []() -> Result<fs::path> { return pellora::common::fail(Error::message("no exe")); };
  broken.app_data_dir = []() -> Result<fs::path> { return pellora::common::fail(Error::message("no data dir")); };
  auto r = config_file_path(broken, "update.json");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "no data dir");
}

// Only releaseApiUrl is required. Unknown keys are skipped, but a repeated key, an explicit null,
// text after the value and a byte-order mark are all errors.
TEST(UpdateConfigReader, ReadingRules) {
  struct Case {
    const char* text;
    // Columns in the messages count from 1. In the five-value array the closing bracket is
    // character 24, and in [] it is character 2.
    const char* error;  // substring; nullptr when it reads
    UpdateConfig expected;
  } cases[] = {
      {R"({"releaseApiUrl": "u"})", nullptr, {"u", true, "", ""}},
      {R"({"githubToken": "t", "releaseApiUrl": "u", "stableOnly": false, "publicKeyBase64": "k", "x": [1]})",
       nullptr,
       {"u", false, "t", "k"}},
      {R"(["u", false])", nullptr, {"u", false, "", ""}},
      {R"(["u", true, "t", "k", 5])",
       "invalid length 5, expected struct UpdateConfig with 4 elements at line 1 column 24",
       {}},
      {R"([])", "missing field `releaseApiUrl` at line 1 column 2", {}},
      {R"({"githubToken": "t"})", "missing field `releaseApiUrl`", {}},
      {R"({"releaseApiUrl": "u", "releaseApiUrl": "v"})", "duplicate field `releaseApiUrl` at line 1", {}},
      {R"({"releaseApiUrl": "u", "stableOnly": null})", "invalid type for `stableOnly`: null", {}},
      {R"({"releaseApiUrl": null})", "invalid type for `releaseApiUrl`: null", {}},
      {R"("u")", "invalid type: string, expected struct UpdateConfig at line 1 column 3", {}},
      {"{\"releaseApiUrl\": \"u\"} x", "at line 1 column", {}},
      {"\xEF\xBB\xBF{\"releaseApiUrl\": \"u\"}", "byte-order mark", {}},
  };
  for (const auto& c : cases) {
    auto r = parse_update_config(c.text);
    if (c.error) {
      ASSERT_FALSE(r) << c.text;
      EXPECT_NE(r.error().text.find(c.error), std::string::npos) << c.text << " -> " << r.error().text;
    } else {
      ASSERT_TRUE(r) << c.text << " -> " << r.error().text;
      // Compared as JSON, so a difference in any written field shows up in the failure output.
      EXPECT_EQ(to_json(*r), to_json(c.expected)) << c.text;
    }
  }
}

// Loading succeeds for each of these texts and gives complete defaults. Nothing is salvaged from a
// file that fails to read: the second text has a well-formed token but no releaseApiUrl, so the
// token is dropped as well.
TEST(UpdateConfigFile, UnreadableFilesGiveDefaultsWithoutTheirToken) {
  ScratchDir dir;
  auto ctx = test_context(dir.path());
  const fs::path file = dir.path() / "data/config/update.json";
  for (const char* text : {"", "{\"githubToken\": \"secret\"}", "{\"releaseApiUrl\": 1, \"githubToken\": \"s\"}",
                           "not json", "{\"releaseApiUrl\": \"u\xFF\"}"}) {
    write_text(file, text);
    auto c = load_update_config(ctx);
    ASSERT_TRUE(c);
    EXPECT_EQ(to_json(*c), to_json(UpdateConfig{})) << text;
  }
  // A file that does not exist is treated like an unreadable one.
  fs::remove(file);
  EXPECT_EQ(to_json(load_update_config(ctx).value()), to_json(UpdateConfig{}));
}

// The mask always has eight asterisks, so it does not reveal the length of the token; "secret" has
// six characters. A token made of spaces still counts as stored, while an empty one is shown
// empty, so a reader can tell that none is set.
TEST(UpdateConfigFile, TokenIsShownMasked) {
  ScratchDir dir;
  auto ctx = test_context(dir.path());
  const fs::path file = dir.path() / "data/config/update.json";
  struct Case {
    const char* stored;
    const char* shown;
  } cases[] = {{"secret", "********"}, {"   ", "********"}, {"", ""}};
  for (const auto& c : cases) {
    // The value is pasted into the JSON without escaping, so stored must not contain quotes or
    // backslashes.
    write_text(file, std::string(R"({"releaseApiUrl": "u", "githubToken": ")") + c.stored + "\"}");
    auto shown = get_update_config(ctx);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->githubToken, c.shown);
    EXPECT_EQ(shown->releaseApiUrl, "u");
  }
}

// Callers see the mask in place of the token and may send it back with other changes, so a
// received token containing an asterisk leaves the stored one in place. "ab*cd" shows that it need
// not be the exact mask. An empty token clears the stored one.
TEST(UpdateConfigFile, SavingKeepsOrReplacesTheToken) {
  struct Case {
    const char* received;
    const char* stored_after;
  } cases[] = {
      {"********", "old-token"},
      {"ab*cd", "old-token"},
      {"", ""},
      {"new-token", "new-token"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    auto ctx = test_context(dir.path());
    ASSERT_TRUE(save_update_config(ctx, {kValidUrl, true, "old-token", "key"}));
    // stableOnly and the key change as well, which shows that keeping the old token does not hold
    // back the other fields.
    ASSERT_TRUE(save_update_config(ctx, {kValidUrl, false, c.received, "key2"}));
    auto stored = load_update_config(ctx);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->githubToken, c.stored_after) << c.received;
    EXPECT_FALSE(stored->stableOnly);
    EXPECT_EQ(stored->publicKeyBase64, "key2");
  }
}

TEST(UpdateConfigFile, WrittenLayoutAndOwnerOnlyMode) {
  ScratchDir dir;
  auto ctx = test_context(dir.path());
  const fs::path file = dir.path() / "data/config/update.json";
  // An old temporary file with wide permissions must not widen the result.
  write_text(dir.path() / "data/config/update.tmp", "stale");
  ::chmod((dir.path() / "data/config/update.tmp").c_str(), 0666);
  // A blank address is accepted and stored as it is. The quote in the token shows that values are
  // escaped when written.
  ASSERT_TRUE(save_update_config(ctx, {"  ", true, "t\"ok", "k"}));
  // Pins two-space indentation, the field order and the lack of a final newline.
  EXPECT_EQ(read_text(file),
            "{\n  \"releaseApiUrl\": \"  \",\n  \"stableOnly\": true,\n  \"githubToken\": \"t\\\"ok\",\n"
            "  \"publicKeyBase64\": \"k\"\n}");
  // Read and write for the owner only, because the file holds the token. The stale temporary file
  // was open to everyone, and that must not carry over.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(dir.path() / "data/config/update.tmp"));
}

// The address is checked before anything is written. The first case shows that spaces around a
// real address are not trimmed, and the second that the right host with another path is still
// refused.
TEST(UpdateConfigFile, InvalidAddressWritesNothing) {
  ScratchDir dir;
  auto ctx = test_context(dir.path());
  ASSERT_TRUE(save_update_config(ctx, {kValidUrl, true, "", ""}));
  const std::string before = read_text(dir.path() / "data/config/update.json");
  struct Case {
    std::string url;
    const char* error;
  } cases[] = {
      {" " + kValidUrl, "release URL must use GitHub REST API"},
      {"https://api.github.com/repos/acme/kiosk/releases/tags/latest",
       "release URL must end with /repos/{owner}/{repo}/releases/latest"},
  };
  for (const auto& c : cases) {
    // Carries a different token, so even a partial write would make the file differ from the text
    // kept in before.
    auto s = save_update_config(ctx, {c.url, true, "new", ""});
    ASSERT_FALSE(s) << c.url;
    EXPECT_EQ(s.error().text, c.error);
    EXPECT_EQ(read_text(dir.path() / "data/config/update.json"), before);
  }
}

// previousVersion may be absent when read but is always written, as null when there is none. The
// array form is accepted too, with currentVersion first.
TEST(CurrentInstallFile, ReadWriteRoundTrip) {
  ScratchDir dir;
  const fs::path file = dir.path() / "current.json";
  write_text(file, R"({"currentVersion": "1.0.0"})");
  auto read = read_current_install(file);
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->previousVersion);
  ASSERT_TRUE(write_current_install(file, *read));
  EXPECT_EQ(read_text(file), "{\n  \"currentVersion\": \"1.0.0\",\n  \"previousVersion\": null\n}");
  ASSERT_TRUE(write_current_install(file, {"2.0.0", "1.0.0"}));
  EXPECT_EQ(read_current_install(file)->previousVersion, "1.0.0");
  EXPECT_FALSE(fs::exists(dir.path() / "current.tmp"));
  write_text(file, R"(["3.0.0", "2.0.0"])");
  EXPECT_EQ(read_current_install(file)->currentVersion, "3.0.0");
}

TEST(CurrentInstallFile, FailuresCarryTheReaderText) {
  ScratchDir dir;
  auto ctx = test_context(dir.path());
  struct Case {
    const char* text;  // nullptr: no file
    const char* error;
  } cases[] = {
      {nullptr, "No such file or directory"},
      {R"({"previousVersion": "1"})", "CurrentInstall: missing field `currentVersion` at line 1 column 24"},
      {R"({"currentVersion": "1", "previousVersion": 2})", "invalid type for `previousVersion`"},
      {R"(5)", "invalid type: number, expected struct CurrentInstall"},
  };
  for (const auto& c : cases) {
    // Clears the file from the previous round, so that the nullptr case really has none.
    // fs::remove does not fail when there is nothing to remove.
    fs::remove(dir.path() / "current.json");
    if (c.text) write_text(dir.path() / "current.json", c.text);
    auto v = read_current_version(ctx);
    ASSERT_FALSE(v);
    EXPECT_NE(v.error().text.find(c.error), std::string::npos) << v.error().text;
  }
}
