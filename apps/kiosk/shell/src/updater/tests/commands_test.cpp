/*
 * Drives the updater through its command table: a command is looked up by name, given JSON
 * arguments, and its compact dump or error text is compared. The tests that touch files use a
 * ScratchDir of their own and a context built on it. Within AnswersAsCompactJson the steps depend
 * on their order, because the saved configuration and current.json shape the answers that follow.
 */
#include <gtest/gtest.h>

#include "test_fixtures.h"
#include "updater/commands.h"

using namespace pellora::kiosk::updater;
using namespace pellora::kiosk::updater::testing;
using pellora::common::Json;

namespace {

// Searches the table at run time, so a renamed or dropped command shows up as the error "not
// handled".
CommandResult call(const UpdaterContext& ctx, std::string_view name, const Json& args = Json::object()) {
  for (const auto& c : updater_commands()) {
    if (c.name == name) return c.run(ctx, args);
  }
  return pellora::common::fail(Error::message("not handled"));
}

}  // namespace

// Compares whole vectors, so the order of the table counts as well as its names.
TEST(UpdaterCommands, TableNames) {
  std::vector<std::string> names;
  for (const auto& c : updater_commands()) names.emplace_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"check_update", "rollback_update", "get_update_state", "get_update_config",
                                             "save_update_config", "install_update_now", "start_update_install",
                                             "get_update_install_status"}));
}

TEST(UpdaterCommands, AnswersAsCompactJson) {
  ScratchDir dir;
  auto ctx = test_context(dir.path());
  // No install has been started in this test, so the idle answer is expected, with explicit nulls
  // for the fields that have no value.
  EXPECT_EQ(call(ctx, "get_update_install_status")->dump(),
            R"({"status":"idle","phase":"Bereit","targetVersion":null,"error":null,"result":null})");
  auto saved = call(ctx, "save_update_config", Json::parse(R"({"config": {"releaseApiUrl": "", "githubToken": "t"}})"));
  ASSERT_TRUE(saved) << saved.error().text;
  EXPECT_EQ(saved->dump(), "null");
  // The two keys left out above come back as their defaults, and the one-letter token as eight
  // stars, so the mask does not show its length.
  EXPECT_EQ(call(ctx, "get_update_config")->dump(),
            R"({"releaseApiUrl":"","stableOnly":true,"githubToken":"********","publicKeyBase64":""})");
  write_text(dir.path() / "current.json", R"({"currentVersion": "1.0.0"})");
  // The address saved above is empty, which makes "configured" false and leaves the release fields
  // null.
  EXPECT_EQ(call(ctx, "check_update")->dump(),
            R"({"configured":false,"updateAvailable":false,"currentVersion":"1.0.0","latestVersion":null,)"
            R"("releaseName":null,"releaseNotes":null,"assetName":null,"assetSizeBytes":null})");
  auto rollback = call(ctx, "rollback_update");
  ASSERT_FALSE(rollback);
  EXPECT_EQ(rollback.error().text, "no previous version");
  // The second attempt needs both a previousVersion and that version's folder with a
  // manifest.json, so both are set up first.
  write_text(dir.path() / "current.json", R"({"currentVersion": "1.0.0", "previousVersion": "0.9.0"})");
  write_text(dir.path() / "versions/0.9.0/manifest.json", "{}");
  EXPECT_EQ(call(ctx, "rollback_update")->dump(), "null");
}

TEST(UpdaterCommands, BadConfigArgumentRejectedBeforeTheBody) {
  ScratchDir dir;
  auto ctx = test_context(dir.path());
  // An address of two spaces counts as blank and is accepted; this save provides the file that
  // must survive the bad calls.
  ASSERT_TRUE(call(ctx, "save_update_config", Json::parse(R"({"config": {"releaseApiUrl": "  "}})")));
  const std::string before = read_text(dir.path() / "data/config/update.json");
  // Columns count within the compact dump of the "config" value, not within the whole arguments:
  // {"githubToken":"t"} is 19 characters long and "x" with its quotes is 3.
  struct Case {
    const char* args;
    const char* error;
  } cases[] = {
      {R"({})", "invalid args `config` for command `save_update_config`: command save_update_config missing required key config"},
      {R"({"config": {"githubToken": "t"}})",
       "invalid args `config` for command `save_update_config`: UpdateConfig: missing field `releaseApiUrl` at line 1 column 19"},
      {R"({"config": "x"})",
       "invalid args `config` for command `save_update_config`: UpdateConfig: invalid type: string, expected struct UpdateConfig at line 1 column 3"},
      {R"({"config": {"releaseApiUrl": "", "stableOnly": "yes"}})", "invalid type for `stableOnly`"},
  };
  for (const auto& c : cases) {
    auto r = call(ctx, "save_update_config", Json::parse(c.args));
    ASSERT_FALSE(r) << c.args;
    // A substring search, because the last case gives only part of its message.
    EXPECT_NE(r.error().text.find(c.error), std::string::npos) << r.error().text;
  }
  EXPECT_EQ(read_text(dir.path() / "data/config/update.json"), before);
}
