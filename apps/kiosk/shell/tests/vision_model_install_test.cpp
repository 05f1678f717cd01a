/*
 * Runs the model status and install commands against a scratch install root and a loopback model
 * server. A test writes a configuration, calls a command and then looks at both the answer and the
 * files left in the models folder. The server offers a good download, a 404 and two redirects, one
 * that stays inside the allowlisted folder and one that leaves it. Together the cases fix the
 * order of the checks, the rule that a failed install changes nothing, and the clean replacement
 * of an older model.
 */
#include "vision_models/model_install.h"

#include <gtest/gtest.h>

#include "pellora/common/sha256.h"
#include "support/loopback_http_server.h"
#include "support/scratch.h"
#include "updater/json_file.h"
#include "vision_models/model_file.h"

using namespace pellora::kiosk;
using pellora::testing::LoopbackHttpServer;
using pellora::testing::read_text;
using pellora::testing::ScratchDir;
using pellora::testing::write_text;
namespace fs = std::filesystem;

namespace {

// Served by the good routes and hashed for the expected digest, so the two cannot drift apart.
constexpr char kModelBytes[] = "gesture model bytes";

// An install root with its own model server.
struct ModelsFixture {
  ScratchDir root;
  LoopbackHttpServer server;
  std::string last_user_agent;

  // The handlers keep a pointer to this fixture, so it has to stay where it was built. The routes
  // are registered before the server starts to take requests.
  ModelsFixture() {
    server.server.Get("/m/gesture.task", [this](const httplib::Request& req, httplib::Response& res) {
      last_user_agent = req.get_header_value("User-Agent");
      res.set_content(kModelBytes, "application/octet-stream");
    });
    server.server.Get("/m/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    // The target is still below "/m/", so the default allowlist covers both the first address and
    // the redirected one.
    server.server.Get("/m/hop-inside", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(server.base() + "/m/gesture.task");
    });
    server.server.Get("/m/hop-outside", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(server.base() + "/elsewhere/gesture.task");
    });
    // This address delivers the right bytes, so a refusal after the redirect can only come from
    // the address check, not from a failed download.
    server.server.Get("/elsewhere/gesture.task", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(kModelBytes, "application/octet-stream");
    });
    server.start();
  }

  // The two commands' answers: the record, or the error text.
  static std::expected<pellora::common::OrderedJson, std::string> answer(
      const pellora::common::Result<pellora::common::OrderedJson>& r) {
    // Reduces an error to its text, so that tests can compare messages directly.
    if (!r) return std::unexpected(r.error().text);
    return *r;
  }
  auto status() const { return answer(vision_model_status(root.path())); }
  auto install(std::string_view id, bool license_accepted) const {
    return answer(install_configured_model(root.path(), id, license_accepted));
  }

  // These two paths repeat the layout that the commands are expected to use; tests plant files
  // there and look there for results.
  fs::path models() const { return root / "data" / "vision" / "models"; }
  fs::path config_path() const { return root / "data" / "config" / "vision-models.json"; }
  std::string url(const std::string& path) const { return server.base() + path; }

  // Allowlists the server's "/m/" folder unless told otherwise.
  void configure_models(std::vector<VisionModel> models, std::vector<std::string> allowlist = {}) {
    // An empty list means the default here, so a test that wants nothing allowed has to leave the
    // built-in configuration in place.
    if (allowlist.empty()) allowlist = {server.base() + "/m/"};
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(pellora::kiosk::updater::write_json_atomic(
        config_path(), to_json(VisionModelConfig{std::move(allowlist), std::move(models)})));
  }
};

}  // namespace

TEST(ModelStatus, FreshInstallRootGetsFolderAndConfiguration) {
  ModelsFixture f;
  auto status = f.status();
  ASSERT_TRUE(status) << status.error();
  pellora::common::OrderedJson expected;
  expected["gestureModelInstalled"] = false;
  expected["faceModelInstalled"] = false;
  expected["gestureModelConfigured"] = false;
  expected["faceModelConfigured"] = false;
  expected["configPath"] = f.config_path().string();
  expected["modelsDir"] = f.models().string();
  // Comparing the dumped text checks the order of the keys along with their values.
  EXPECT_EQ(status->dump(), expected.dump());
  // Asking for the status is enough to create the models folder and the configuration file.
  EXPECT_TRUE(fs::is_directory(f.models()));
  EXPECT_TRUE(fs::exists(f.config_path()));
}

TEST(ModelStatus, PresenceUsesTheFixedNames) {
  // The face model counts as present either as the archive or as an unpacked folder; a similar
  // name such as "buffalo_m.tar" does not count.
  struct Case {
    std::vector<std::string> files;
    std::vector<std::string> dirs;
    bool gesture;
    bool face;
  } cases[] = {
      {{"buffalo_m.zip"}, {}, false, true},
      {{}, {"buffalo_m"}, false, true},
      {{"gesture_recognizer.task"}, {}, true, false},
      {{"other.task", "buffalo_m.tar"}, {}, false, false},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh root, so files from an earlier case cannot make a model look
    // installed.
    ModelsFixture f;
    for (const auto& name : c.files) write_text(f.models() / name, "x");
    for (const auto& name : c.dirs) fs::create_directories(f.models() / name);
    auto status = f.status();
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ((*status)["gestureModelInstalled"], c.gesture);
    EXPECT_EQ((*status)["faceModelInstalled"], c.face);
  }
}

TEST(ModelStatus, DamagedConfigurationFailsTheCommand) {
  ModelsFixture f;
  // This is valid JSON with a wrong type, so the error comes from reading the fields, not from
  // parsing the text.
  write_text(f.config_path(), "{\"allowlist\": 3}");
  auto status = f.status();
  ASSERT_FALSE(status);
  EXPECT_NE(status.error().find("struct VisionModelConfig"), std::string::npos) << status.error();
}

TEST(ModelInstall, FirstEntryDecidesWhileStatusTriesEvery) {
  ModelsFixture f;
  // Two entries share one id: the first has no address, the second a good one. The status accepts
  // any usable entry, while the install takes the first match and fails on it.
  f.configure_models({{"gesture", "gesture_recognizer.task", "", "", false},
                      {"gesture", "gesture_recognizer.task", f.url("/m/gesture.task"), "", false}});
  auto status = f.status();
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ((*status)["gestureModelConfigured"], true);
  auto install = f.install("gesture", false);
  ASSERT_FALSE(install);
  EXPECT_EQ(install.error(), "model URL is not allowlisted");
}

TEST(ModelInstall, ChecksAnswerInOrder) {
  struct Case {
    const char* name;
    std::vector<VisionModel> models;
    std::string model_id;
    bool license_accepted;
    std::string error;
  };
  ModelsFixture f;
  const std::string ok_url = f.url("/m/gesture.task");
  const std::string ok_sha = pellora::common::sha256_hex(kModelBytes);
  // Several cases break more than one rule, and the message shows which check comes first: the
  // unaccepted licence is reported although the address is empty too. Ids are compared exactly, so
  // "Gesture" does not find "gesture". The file name cases have a good address and digest, which
  // leaves the name as the only reason to refuse. The digest of 64 "a" characters has the right
  // length but does not belong to the served bytes.
  const Case cases[] = {
      {"no such id", {{"gesture", "g.task", ok_url, ok_sha, false}}, "Gesture", true, "model not configured"},
      {"licence before address",
       {{"insightface", "buffalo_m.zip", "", "", true}},
       "insightface",
       false,
       "license acceptance required"},
      {"not allowlisted",
       {{"gesture", "g.task", "https://unlisted.test/g.task", "", false}},
       "gesture",
       true,
       "model URL is not allowlisted"},
      {"climbs out",
       {{"gesture", "../../escape.task", ok_url, ok_sha, false}},
       "gesture",
       true,
       "model file name is not a plain file name"},
      {"sub folder",
       {{"gesture", "sub/g.task", ok_url, ok_sha, false}},
       "gesture",
       true,
       "model file name is not a plain file name"},
      {"digest",
       {{"gesture", "gesture_recognizer.task", ok_url, std::string(64, 'a'), false}},
       "gesture",
       true,
       "sha256 mismatch"},
      {"redirect leaves the allowlist",
       {{"gesture", "g.task", f.url("/m/hop-outside"), "", false}},
       "gesture",
       true,
       "model download redirected to an address that is not allowlisted"},
  };
  for (const auto& c : cases) {
    f.configure_models(c.models);
    auto answer = f.install(c.model_id, c.license_accepted);
    ASSERT_FALSE(answer) << c.name;
    EXPECT_EQ(answer.error(), c.error) << c.name;
    EXPECT_FALSE(fs::exists(f.root / "escape.task")) << c.name;
    // An early refusal may come before the models folder is created. All cases share one root, so
    // an empty folder also means that no earlier case left a partial download.
    if (fs::exists(f.models())) {
      EXPECT_TRUE(fs::is_empty(f.models())) << c.name << ": something was left behind";
    }
  }
  // The HTTP client's own text passes through.
  f.configure_models({{"gesture", "g.task", f.url("/m/missing"), "", false}});
  auto missing = f.install("gesture", true);
  ASSERT_FALSE(missing);
  // Only the status code is looked for, since the rest of the wording belongs to the HTTP client.
  EXPECT_NE(missing.error().find("404"), std::string::npos) << missing.error();
}

TEST(ModelInstall, MismatchKeepsTheInstalledModel) {
  ModelsFixture f;
  // The installed file has the same name that the download would take, so writing to it before the
  // digest is checked would destroy it.
  write_text(f.models() / "gesture_recognizer.task", "working model");
  f.configure_models({{"gesture", "gesture_recognizer.task", f.url("/m/gesture.task"), std::string(64, 'b'), false}});
  auto answer = f.install("gesture", false);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "sha256 mismatch");
  EXPECT_EQ(read_text(f.models() / "gesture_recognizer.task"), "working model");
}

TEST(ModelInstall, DownloadsChecksAndOverwrites) {
  ModelsFixture f;
  std::string upper_sha = pellora::common::sha256_hex(kModelBytes);
  // The cast matters because toupper() is undefined for negative values, which a plain char can
  // hold.
  for (auto& ch : upper_sha) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // The first case shows that blanks around the configured digest and its letter case do not
  // matter.
  struct Case {
    std::string url;
    std::string sha256;
  } cases[] = {
      {f.url("/m/gesture.task"), " " + upper_sha + " "},
      {f.url("/m/gesture.task"), ""},       // no digest configured: not checked
      {f.url("/m/hop-inside"), upper_sha},  // a redirect within the allowlist is followed
  };
  for (const auto& c : cases) {
    // Puts an older file back before each case, so that every pass has to replace something.
    write_text(f.models() / "gesture_recognizer.task", "older model");
    f.configure_models({{"gesture", "gesture_recognizer.task", c.url, c.sha256, false}});
    auto answer = f.install("gesture", false);
    ASSERT_TRUE(answer) << c.url << ": " << answer.error();
    const fs::path file = f.models() / "gesture_recognizer.task";
    // Dumping the path as JSON gives it the same quoting and escaping as in the answer.
    EXPECT_EQ(answer->dump(),
              R"({"installed":true,"filePath":)" + pellora::common::OrderedJson(file.string()).dump() + "}");
    EXPECT_EQ(read_text(file), kModelBytes);
    // Exactly one entry means that the model was replaced and no temporary file remained.
    EXPECT_EQ(std::distance(fs::directory_iterator(f.models()), fs::directory_iterator()), 1);
  }
  // The last case came through the redirect, so the header is sent on the followed request too.
  EXPECT_EQ(f.last_user_agent, "pellora-updater");
  auto status = f.status();
  ASSERT_TRUE(status);
  EXPECT_EQ((*status)["gestureModelInstalled"], true);
  EXPECT_EQ((*status)["gestureModelConfigured"], true);
}

TEST(ModelInstall, BuiltInConfigurationIsCreatedAndAllowsNothing) {
  ModelsFixture f;
  // The licence is accepted here, which leaves the empty address and the empty allowlist of the
  // built-in configuration as the reason for the refusal.
  auto answer = f.install("gesture", true);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "model URL is not allowlisted");
  EXPECT_TRUE(fs::exists(f.config_path()));
}
