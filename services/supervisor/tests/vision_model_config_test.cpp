/*
 * Checks how parse_vision_model_config turns JSON text into a config or into an error of kind
 * Json. The tests read a record with extra fields, refuse broken texts by looking for a fragment
 * of the error message, and parse the defaults file from the source tree to pin its ids, file
 * names and blank addresses.
 */
#include "startup/vision_model_config.h"

#include <gtest/gtest.h>

#include "support/scratch.h"

using namespace pellora::supervisor;

TEST(VisionModelConfig, SupervisorReading) {
  auto config = parse_vision_model_config(
      R"({"allowlist":["a"],"models":[{"id":"g","fileName":"g.task","url":"u","requiresLicenseAcceptance":1,"x":[1]}]})");
  ASSERT_TRUE(config) << config.error().text;
  ASSERT_EQ(config->models.size(), 1u);
  // The record has no sha256, which reads as an empty string, whereas the null in the next test is
  // refused.
  EXPECT_EQ(config->models[0].sha256, "");
  EXPECT_EQ(config->allowlist, std::vector<std::string>{"a"});
}

TEST(VisionModelConfig, RefusesBrokenRecords) {
  struct Case {
    const char* text;
    // Looked for anywhere in the message. The empty part of the trailing-text case matches
    // whatever the message says, so that case checks just the refusal and its kind.
    const char* part;
  } cases[] = {
      {R"({"models":{}})", "struct VisionModelConfig: invalid type for `models`"},
      {R"({"allowlist":[1]})", "struct VisionModelConfig: invalid type for `allowlist` item"},
      {R"({"allowlist":"x"})", "struct VisionModelConfig: invalid type for `allowlist`"},
      {R"({"models":[{"id":"g","fileName":"g","url":"u","sha256":null}]})", "struct VisionModel: invalid type for `sha256`"},
      {R"({"models":[{"id":"g","fileName":"g","url":"u","id":"h"}]})", "duplicate field `id`"},
      {R"({"models":[{"id":"g","fileName":"g"}]})", "struct VisionModel: missing field `url`"},
      {R"({"models":[]} x)", ""},
      {R"([])", "struct VisionModelConfig: expected a JSON object"},
  };
  for (const auto& c : cases) {
    auto r = parse_vision_model_config(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().kind, ErrorKind::Json) << c.text;
    EXPECT_NE(r.error().text.find(c.part), std::string::npos) << r.error().text;
  }
}

TEST(VisionModelConfig, ShippedFileConfiguresNothing) {
  auto config = parse_vision_model_config(pellora::testing::read_text(PELLORA_SOURCE_DIR "/defaults/vision-models.json"));
  ASSERT_TRUE(config) << config.error().text;
  EXPECT_TRUE(config->allowlist.empty());
  // An ASSERT, because the indexed reads below would run past the vector if fewer models came
  // back.
  ASSERT_EQ(config->models.size(), 2u);
  EXPECT_EQ(config->models[0].id, "gesture");
  EXPECT_EQ(config->models[0].file_name, "gesture_recognizer.task");
  EXPECT_EQ(config->models[1].id, "insightface");
  EXPECT_EQ(config->models[1].file_name, "buffalo_m.zip");
  for (const auto& m : config->models) {
    EXPECT_EQ(m.url, "");
    EXPECT_EQ(m.sha256, "");
  }
}
