#include "pellora/common/vision_model_config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace pellora::common;

TEST(VisionModelConfig, TheTwoReadings) {
  const std::string no_digest =
      R"({"models":[{"id":"g","fileName":"g.task","url":"u","requiresLicenseAcceptance":1}]})";
  auto sup = parse_vision_model_config(no_digest, VisionConfigReading::Supervisor);
  ASSERT_TRUE(sup) << sup.error().text;
  ASSERT_EQ(sup->models.size(), 1u);
  EXPECT_EQ(sup->models[0].sha256, "");
  EXPECT_TRUE(sup->allowlist.empty());

  auto shell = parse_vision_model_config(no_digest, VisionConfigReading::Shell);
  ASSERT_FALSE(shell);
  EXPECT_EQ(shell.error().kind, ErrorKind::Json);
  EXPECT_NE(shell.error().text.find("struct VisionModel: missing field `sha256`"), std::string::npos)
      << shell.error().text;

  auto consent = parse_vision_model_config(
      R"({"allowlist":["a"],"models":[{"id":"f","fileName":"f.zip","url":"","sha256":"","requiresLicenseAcceptance":true,"x":[1]}]})",
      VisionConfigReading::Shell);
  ASSERT_TRUE(consent) << consent.error().text;
  EXPECT_TRUE(consent->models[0].requires_license_acceptance);
  EXPECT_EQ(consent->allowlist, std::vector<std::string>{"a"});
}

TEST(VisionModelConfig, RefusesBrokenRecords) {
  const char* texts[] = {
      R"({"models":{}})",
      R"({"allowlist":[1]})",
      R"({"allowlist":"x"})",
      R"({"models":[{"id":"g","fileName":"g","url":"u","sha256":null}]})",
      R"({"models":[{"id":"g","fileName":"g","url":"u","id":"h"}]})",
      R"({"models":[{"id":"g","fileName":"g"}]})",
      R"({"models":[]} x)",
      R"([])",
  };
  for (const char* text : texts) {
    auto r = parse_vision_model_config(text, VisionConfigReading::Supervisor);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().kind, ErrorKind::Json) << text;
  }
}

TEST(VisionModelConfig, ShippedFileIsTheBuiltInConfiguration) {
  std::ifstream in(PELLORA_SOURCE_DIR "/defaults/vision-models.json", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), vision_model_config_json(builtin_vision_model_config()).dump(2) + "\n");
  auto parsed = parse_vision_model_config(ss.str(), VisionConfigReading::Shell);
  ASSERT_TRUE(parsed) << parsed.error().text;
  EXPECT_EQ(parsed->models.size(), 2u);
}
