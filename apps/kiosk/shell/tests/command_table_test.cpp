/*
 * Checks the path from a command name and JSON payload to a body and back to compact JSON text.
 * dispatch_command answers on two levels: the outer optional says whether the name is known, and
 * the inner expected holds either the JSON text or an error message. The first tests plug in
 * Recorder, whose bodies count their calls and keep their arguments, to show what reaches a body
 * and what is stopped before it. The later ones run the shipped bodies, first with no home folder
 * and then against a scratch install root.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include "pellora/kiosk/command_bodies.h"
#include "pellora/kiosk/command_table.h"
#include "support/scratch.h"

namespace pellora::kiosk {
namespace {

using common::Json;
using common::OrderedJson;
using namespace std::string_view_literals;

// Bodies that record what they were given and answer fixed values.
struct Recorder {
  // Raised by each body, including the one that fails, so a test can tell a refused call from a
  // body that ran and returned an error.
  int calls = 0;
  // Both optionals stay empty until their body runs, and a later call overwrites the earlier
  // value.
  std::optional<UpdateConfig> config;
  std::optional<ModelInstallRequest> request;

  // The lambdas capture this, so the Recorder must outlive the returned CommandBodies and stay at
  // the same address while they are in use.
  CommandBodies bodies() {
    CommandBodies b;
    // Copied into seven slots. The copies share the captured pointer, so they all raise the same
    // counter.
    auto null_body = [this](const AppHandle&) -> CommandResult {
      ++calls;
      return OrderedJson(nullptr);
    };
    b.check_update = null_body;
    // The one body here that returns an error, which lets the tests tell a known command that
    // failed from an unknown name.
    b.rollback_update = [this](const AppHandle&) -> CommandResult {
      ++calls;
      return command_error("no previous version");
    };
    b.get_update_state = null_body;
    b.get_model_status = null_body;
    b.get_update_config = null_body;
    b.get_runtime_config = [this]() -> CommandResult {
      ++calls;
      return OrderedJson{{"coreHttpUrl", "http://127.0.0.1:1/api/v1"}, {"coreWsUrl", "ws://127.0.0.1:1/ws"}};
    };
    b.save_update_config = [this](const AppHandle&, const UpdateConfig& c) -> CommandResult {
      ++calls;
      config = c;
      return OrderedJson(nullptr);
    };
    b.install_update_now = null_body;
    b.start_update_install = null_body;
    b.install_vision_model = [this](const AppHandle&, const ModelInstallRequest& r) -> CommandResult {
      ++calls;
      request = r;
      return OrderedJson{{"installed", true}, {"filePath", "/m/face.onnx"}};
    };
    b.get_runtime_diagnostics = [this]() -> CommandResult {
      ++calls;
      return OrderedJson(nullptr);
    };
    b.get_update_install_status = [this]() -> CommandResult {
      ++calls;
      // OrderedJson keeps keys in insertion order, so the order of these assignments is the order
      // of the text compared in AnswersCompactJsonInDeclaredOrder.
      OrderedJson status = OrderedJson::object();
      status["status"] = "idle";
      status["phase"] = "Bereit";
      status["targetVersion"] = nullptr;
      status["error"] = nullptr;
      status["result"] = nullptr;
      return status;
    };
    b.restart_runtime_for_update = null_body;
    b.get_windows_prerequisite_status = [this]() -> CommandResult {
      ++calls;
      return OrderedJson(nullptr);
    };
    return b;
  }
};

// The Recorder bodies ignore this handle, so its paths need not exist.
const AppHandle kApp{"app.pellora.kiosk", "/tmp/app-data", "/opt/pellora/pellora-kiosk"};

TEST(CommandTableTest, HandlesExactlyTheFourteenNames) {
  Recorder rec;
  const CommandBodies bodies = rec.bodies();
  ASSERT_EQ(command_names().size(), 14u);
  int handled = 0;
  for (std::string_view name : command_names()) {
    // One payload carries both arguments, so it fits every command in the loop. Commands that take
    // no argument ignore the keys.
    Json payload = {{"config", {{"releaseApiUrl", "u"}}}, {"request", {{"modelId", "m"}, {"licenseAccepted", true}}}};
    auto answer = dispatch_command(bodies, name, payload, kApp);
    // Only the outer optional is checked, because rollback_update answers with an error here and
    // still counts as handled.
    ASSERT_TRUE(answer.has_value()) << name;
    ++handled;
  }
  EXPECT_EQ(handled, 14);
  EXPECT_EQ(rec.calls, 14);

  // Names must match exactly: other letter case, spaces at either end, a mere prefix and the empty
  // name are all unknown. The sv suffix keeps the trailing NUL in the length, so that name has 19
  // characters instead of 18 and must not match either.
  for (std::string_view name :
       {"Get_runtime_config"sv, "get_runtime_config "sv, " get_runtime_config"sv, "get_runtime"sv,
        "get_runtime_config\0"sv, ""sv, "plugin:opener|open_url"sv, "GET_UPDATE_STATE"sv}) {
    EXPECT_FALSE(dispatch_command(bodies, name, Json::object(), kApp).has_value()) << '"' << name << '"';
  }
  // Still 14, so none of the refused names reached a body.
  EXPECT_EQ(rec.calls, 14);
}

// Answers are compared as whole strings, which pins key order and the absence of whitespace. A
// body that returns a null value gives the text null, not an empty string.
TEST(CommandTableTest, AnswersCompactJsonInDeclaredOrder) {
  Recorder rec;
  const CommandBodies bodies = rec.bodies();
  EXPECT_EQ(dispatch_command(bodies, "get_update_install_status", Json::object(), kApp)->value(),
            R"({"status":"idle","phase":"Bereit","targetVersion":null,"error":null,"result":null})");
  EXPECT_EQ(dispatch_command(bodies, "get_runtime_config", Json::object(), kApp)->value(),
            R"({"coreHttpUrl":"http://127.0.0.1:1/api/v1","coreWsUrl":"ws://127.0.0.1:1/ws"})");
  for (std::string_view name : {"start_update_install", "restart_runtime_for_update"}) {
    EXPECT_EQ(dispatch_command(bodies, name, Json::object(), kApp)->value(), "null");
  }
  // The name is known, so the outer optional is set and the failure sits in the inner expected.
  // The message arrives as plain text, without JSON quotes.
  auto failed = dispatch_command(bodies, "rollback_update", Json::object(), kApp);
  ASSERT_TRUE(failed.has_value());
  ASSERT_FALSE(failed->has_value());
  EXPECT_EQ(failed->error(), "no previous version");
}

struct ArgCase {
  std::string name;
  std::string payload;
  std::string error_contains;  // empty: accepted
};

// A bad argument must be answered before the body runs, because a shipped body could already have
// written something by then. Each case therefore checks both the message and the call count.
TEST(CommandTableTest, ReadsConfigAndRequestArgumentsBeforeTheBody) {
  // Absent and null differ: githubToken may be left out, but an explicit null is refused. Unknown
  // keys are ignored, both inside config and beside it. A payload that is an array has no keys, so
  // it reports the same missing key as an empty object. In the array form the record has four
  // places, so one value is enough and five are refused.
  const ArgCase cases[] = {
      {"save_update_config", "{}",
       "invalid args `config` for command `save_update_config`: command save_update_config missing required key config"},
      {"save_update_config", R"({"config":null})", "invalid args `config` for command `save_update_config`"},
      {"save_update_config", R"({"config":"x"})", "expected struct UpdateConfig"},
      {"save_update_config", R"({"config":{}})", "missing field `releaseApiUrl`"},
      {"save_update_config", R"({"config":{"releaseApiUrl":5}})", "expected a string"},
      {"save_update_config", R"({"config":{"releaseApiUrl":"u","stableOnly":"yes"}})", "expected a boolean"},
      {"save_update_config", R"({"config":{"releaseApiUrl":"u","githubToken":null}})", "expected a string"},
      {"save_update_config", R"({"config":{"releaseApiUrl":"u","extra":1},"other":2})", ""},
      {"install_vision_model", "{}", "invalid args `request` for command `install_vision_model`"},
      {"install_vision_model", R"({"request":{"modelId":"face"}})", "missing field `licenseAccepted`"},
      {"install_vision_model", R"({"request":{"licenseAccepted":true}})", "missing field `modelId`"},
      {"install_vision_model", R"({"request":{"modelId":"face","licenseAccepted":1}})", "expected a boolean"},
      {"install_vision_model", R"({"request":[]})", "expected struct ModelInstallRequest"},
      {"install_vision_model", R"({"request":{"modelId":"face","licenseAccepted":false}})", ""},
      {"save_update_config", "[]", "missing required key config"},
      // The record may also be written as the array of its values in key order.
      {"save_update_config", R"({"config":["u"]})", ""},
      {"save_update_config", R"({"config":[]})", "missing field `releaseApiUrl`"},
      {"save_update_config", R"({"config":["u",true,"t","k",1]})", "invalid length 5"},
      {"save_update_config", R"({"config":["u","yes"]})", "expected a boolean"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " " + c.payload);
    // A new Recorder for each case keeps the expected count at exactly 1 or 0.
    Recorder rec;
    auto answer = dispatch_command(rec.bodies(), c.name, Json::parse(c.payload), kApp);
    // Set even for a bad argument, since the name itself is known. The refusal is found in the
    // inner expected.
    ASSERT_TRUE(answer.has_value());
    if (c.error_contains.empty()) {
      EXPECT_TRUE(answer->has_value());
      EXPECT_EQ(rec.calls, 1);
    } else {
      ASSERT_FALSE(answer->has_value());
      // Looks for a substring, so a case may give just the part of the message that matters to it.
      EXPECT_NE(answer->error().find(c.error_contains), std::string::npos) << answer->error();
      EXPECT_EQ(rec.calls, 0) << "the body ran despite a bad argument";
    }
  }
}

// Keys that are left out take their defaults during decoding: stableOnly becomes true and the two
// text fields become empty. The body therefore gets a complete UpdateConfig and cannot tell a
// default from a value that was sent.
TEST(CommandTableTest, ConfigDefaultsAreFilledBeforeTheBodySeesThem) {
  Recorder rec;
  auto answer = dispatch_command(rec.bodies(), "save_update_config",
                                 Json::parse(R"({"config":{"releaseApiUrl":"https://x/releases/latest"}})"), kApp);
  ASSERT_TRUE(answer && answer->has_value());
  EXPECT_EQ(answer->value(), "null");
  ASSERT_TRUE(rec.config);
  EXPECT_EQ(rec.config->releaseApiUrl, "https://x/releases/latest");
  EXPECT_TRUE(rec.config->stableOnly);
  EXPECT_EQ(rec.config->githubToken, "");
  EXPECT_EQ(rec.config->publicKeyBase64, "");

  // Array values are assigned by position: "a" is releaseApiUrl, false is stableOnly and "t" is
  // githubToken. The fourth place is not given, so publicKeyBase64 gets its default. The same
  // Recorder is used again, and this call replaces the config it stored before.
  answer = dispatch_command(rec.bodies(), "save_update_config", Json::parse(R"({"config":["a",false,"t"]})"), kApp);
  ASSERT_TRUE(answer && answer->has_value());
  EXPECT_EQ(rec.config->releaseApiUrl, "a");
  EXPECT_FALSE(rec.config->stableOnly);
  EXPECT_EQ(rec.config->githubToken, "t");
  EXPECT_EQ(rec.config->publicKeyBase64, "");

  auto install = dispatch_command(rec.bodies(), "install_vision_model",
                                  Json::parse(R"({"request":{"modelId":"face","licenseAccepted":true}})"), kApp);
  EXPECT_EQ(install->value(), R"({"installed":true,"filePath":"/m/face.onnx"})");
  EXPECT_EQ(rec.request->modelId, "face");
  EXPECT_TRUE(rec.request->licenseAccepted);
}

TEST(CommandTableTest, EveryShippedCommandHasABody) {
  // Each body's behaviour is tested with its own code; here: nothing in the table is left empty.
  const CommandBodies b = shipped_command_bodies();
  // The members are listed by hand, so a command added to CommandBodies has to be added here as
  // well or an empty slot would go unnoticed.
  EXPECT_TRUE(b.get_runtime_config && b.get_runtime_diagnostics && b.check_update && b.rollback_update &&
              b.get_update_state && b.get_model_status && b.get_update_config && b.save_update_config &&
              b.install_update_now && b.start_update_install && b.install_vision_model && b.get_update_install_status &&
              b.restart_runtime_for_update && b.get_windows_prerequisite_status);
}

TEST(CommandTableTest, WithoutAHomeTheInstallRootIsTheResolversError) {
  // No install root variable and no installation layout around the test program: the user's data
  // folder decides, and a user without one gets the resolver's error, never a shared folder.
  ::unsetenv("PELLORA_INSTALL_ROOT");
  ::unsetenv("VESSA_INSTALL_ROOT");
  // The lookup passed in answers nullopt for every name, which stands for a user with neither
  // XDG_DATA_HOME nor HOME, without changing the process environment. The two unsetenv calls
  // before it do change that environment, and their effect lasts beyond this test.
  const AppHandle app = app_handle_for("app.pellora.test", [](std::string_view) { return std::nullopt; });
  const CommandBodies b = shipped_command_bodies();
  const char* const kUnknown = "unknown path: neither XDG_DATA_HOME nor HOME is set";
  // Each of these commands needs the install root, so each must pass on the resolver's text
  // unchanged.
  for (std::string_view name :
       {"get_update_config"sv, "get_model_status"sv, "rollback_update"sv, "restart_runtime_for_update"sv}) {
    SCOPED_TRACE(name);
    auto answer = dispatch_command(b, name, Json::object(), app);
    ASSERT_TRUE(answer.has_value());
    ASSERT_FALSE(answer->has_value()) << answer->value();
    EXPECT_EQ(answer->error(), kUnknown);
  }
}

// The steps build on each other: the saved config decides what get_update_config and check_update
// answer, and current.json is rewritten between the two rollbacks. Changing the order changes the
// expected texts.
TEST(CommandTableTest, ShippedUpdateBodiesAnswerInTheTablesForm) {
  pellora::testing::ScratchDir root;
  // Declared after root, so it is destroyed first and the variable no longer points to the scratch
  // folder when that folder goes away.
  pellora::testing::ScopedEnv install_root("PELLORA_INSTALL_ROOT", root.path().string());
  const CommandBodies b = shipped_command_bodies();
  // The handle has no data folder, which does no harm here because the install root variable is
  // consulted first.
  const AppHandle app = app_handle_for("app.pellora.test", [](std::string_view) { return std::nullopt; });
  // ASSERT macros cannot be used in a lambda that returns a value, so a failed EXPECT carries on.
  // value_or then supplies an error answer instead of dereferencing an empty optional.
  auto call = [&](std::string_view name, const char* payload = "{}") {
    auto answer = dispatch_command(b, name, Json::parse(payload), app);
    EXPECT_TRUE(answer.has_value()) << name;
    return answer.value_or(CommandAnswer(std::unexpected("not handled")));
  };
  EXPECT_EQ(call("get_update_install_status").value(),
            R"({"status":"idle","phase":"Bereit","targetVersion":null,"error":null,"result":null})");
  EXPECT_EQ(call("save_update_config", R"({"config": {"releaseApiUrl": "", "githubToken": "t"}})").value(), "null");
  // The stored token "t" comes back as eight asterisks, and stableOnly shows its default because
  // the save left it out.
  EXPECT_EQ(call("get_update_config").value(),
            R"({"releaseApiUrl":"","stableOnly":true,"githubToken":"********","publicKeyBase64":""})");
  // A refused argument writes nothing.
  const std::string saved = pellora::testing::read_text(root / "data/config/update.json");
  // releaseApiUrl is absent, so decoding fails before the save body runs. The file must then be
  // identical to the text read just before.
  EXPECT_FALSE(call("save_update_config", R"({"config": {"githubToken": "x"}})").has_value());
  EXPECT_EQ(pellora::testing::read_text(root / "data/config/update.json"), saved);

  pellora::testing::write_text(root / "current.json", R"({"currentVersion": "1.0.0"})");
  // With an empty release address the check still succeeds: it reports configured as false, takes
  // the version from current.json and leaves the release fields null.
  EXPECT_EQ(call("check_update").value(),
            R"({"configured":false,"updateAvailable":false,"currentVersion":"1.0.0","latestVersion":null,)"
            R"("releaseName":null,"releaseNotes":null,"assetName":null,"assetSizeBytes":null})");
  EXPECT_EQ(call("rollback_update").error(), "no previous version");
  // A rollback needs a recorded previousVersion. Here it is 0.9.0, and its version folder holds a
  // manifest, so the same command now succeeds.
  pellora::testing::write_text(root / "current.json", R"({"currentVersion": "1.0.0", "previousVersion": "0.9.0"})");
  pellora::testing::write_text(root / "versions/0.9.0/manifest.json", "{}");
  EXPECT_EQ(call("rollback_update").value(), "null");
  // Position 0 means the answer starts with this text. The remaining keys are left open.
  EXPECT_EQ(call("get_model_status").value().find(R"({"gestureModelInstalled":false,)"), 0u);
}

TEST(CommandTableTest, InvalidUtf8InResultsIsReplaced) {
  // The lone byte FF is not valid UTF-8. It must come out as the three bytes EF BF BD, so that a
  // bad string in a result still gives valid JSON text.
  OrderedJson v = {{"a", std::string("x\xff")}};
  EXPECT_EQ(to_compact_json(v), "{\"a\":\"x\xEF\xBF\xBD\"}");
}

}  // namespace
}  // namespace pellora::kiosk
