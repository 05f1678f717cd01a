/*
 * Checks how the vision model configuration is loaded from disk and how a model's address is
 * matched against the allowlist. Loading creates an absent file with built-in content but reports
 * a damaged one without touching it. The allowlist cases work on configurations built in memory
 * and need no file.
 */
#include "vision_models/model_file.h"

#include <gtest/gtest.h>

#include "pellora/common/atomic_file.h"
#include "support/scratch.h"

using namespace pellora::kiosk;
using pellora::testing::read_text;
using pellora::testing::ScratchDir;
using pellora::testing::write_text;

namespace {
// Compared byte for byte with the created file, so indentation, key order and the missing final
// newline all count.
constexpr char kBuiltinText[] = R"({
  "allowlist": [],
  "models": [
    {
      "id": "gesture",
      "fileName": "gesture_recognizer.task",
      "url": "",
      "sha256": "",
      "requiresLicenseAcceptance": false
    },
    {
      "id": "insightface",
      "fileName": "buffalo_m.zip",
      "url": "",
      "sha256": "",
      "requiresLicenseAcceptance": true
    }
  ]
})";
}  // namespace

TEST(VisionModelConfig, MissingFileIsCreatedWithTheBuiltInConfiguration) {
  ScratchDir dir;
  // Neither "data" nor "config" exists yet, so loading must create the folders as well as the
  // file.
  const auto path = dir / "data" / "config" / "vision-models.json";
  auto config = load_vision_model_config(path);
  ASSERT_TRUE(config) << config.error().text;
  EXPECT_EQ(read_text(path), kBuiltinText);
  // No temporary file may stay beside the finished one.
  EXPECT_FALSE(std::filesystem::exists(dir / "data" / "config" / "vision-models.tmp"));
  ASSERT_EQ(config->models.size(), 2u);
  EXPECT_TRUE(config->models[1].requires_license_acceptance);
  // The written file reads back as the same configuration.
  auto again = load_vision_model_config(path);
  ASSERT_TRUE(again);
  EXPECT_EQ(to_json(*again), to_json(*config));
}

TEST(VisionModelConfig, DamagedFileIsAnErrorAndStaysAsItIs) {
  ScratchDir dir;
  const auto path = dir / "vision-models.json";
  write_text(path, "{\"models\": [");
  auto config = load_vision_model_config(path);
  ASSERT_FALSE(config);
  // Replacing the damaged text with the built-in configuration would lose what the user had
  // entered.
  EXPECT_EQ(read_text(path), "{\"models\": [");
}

TEST(VisionModelConfig, AllowlistTest) {
  struct Case {
    std::vector<std::string> allowlist;
    std::string url;
    bool allowed;
  } cases[] = {
      {{}, "https://models.test/g.task", false},
      {{""}, "https://anything.example/g.task", true},  // an empty entry allows every address
      {{""}, "   ", false},                             // but a blank address is never configured
      {{"  "}, "https://models.test/g.task", false},
      {{"https://models.test/"}, " https://models.test/g.task", false},  // stored address, not trimmed
      {{"https://models.test"}, "https://models.test.evil.example/g.task", false},
      {{"https://other.test/", "https://models.test"}, "https://models.test/g.task", true},
  };
  for (const auto& c : cases) {
    VisionModelConfig config{c.allowlist, {}};
    VisionModel model{"gesture", "g.task", c.url, "", false};
    EXPECT_EQ(model_is_allowlisted(model, config), c.allowed) << "'" << c.url << "'";
  }
}
