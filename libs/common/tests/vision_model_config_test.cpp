/*
 * Checks how one JSON configuration parses under two readings, the shell's and the supervisor's,
 * which differ on the digest, the consent flag and records written as arrays. A table sends each
 * text through both readings and looks for a fragment of the expected error. The remaining tests
 * look at the parsed values, a round trip through to_json, and the defaults file in the source
 * tree. The build must define PELLORA_SOURCE_DIR as a string literal, because it is joined to the
 * file's path by literal concatenation.
 */
#include "pellora/common/vision_model_config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace pellora::common {
namespace {

struct ReadingCase {
  std::string text;
  const char* shell;       // nullptr: reads; else a part of the error
  const char* supervisor;  // the same for the supervisor's reading
};

TEST(VisionModelConfigReading, EachProgramWithItsOwnStrictness) {
  const ReadingCase cases[] = {
      {"{}", nullptr, nullptr},
      {R"({"models":[{"id":"g","fileName":"f","url":"u","sha256":"s","extra":[1]}],"other":1})", nullptr, nullptr},
      // Only the shell asks for a digest on every model.
      {R"({"models":[{"id":"g","fileName":"f","url":"u"}]})", "struct VisionModel: missing field `sha256`", nullptr},
      // Only the shell reads the consent flag; the supervisor skips it whatever it holds.
      {R"({"models":[{"id":"g","fileName":"f","url":"u","sha256":"","requiresLicenseAcceptance":null}]})",
       "invalid type for `requiresLicenseAcceptance`", nullptr},
      {R"({"models":[{"id":"g","fileName":"f","url":"u","requiresLicenseAcceptance":1}]})", "missing field `sha256`",
       nullptr},
      // Only the shell takes records written as arrays of their values.
      {R"([["https://a/"],[["g","f","u","s",true]]])", nullptr, "struct VisionModelConfig: invalid type: array"},
      {R"([[],[],1])", "invalid length 3", "invalid type: array"},
      {R"({"models":[["g","f","u","s",true,1]]})", "struct VisionModel: invalid length 6", "invalid type: array"},
      // Refused by both.
      {R"({"models":[{"id":"g","fileName":"f","url":"u","sha256":null}]})",
       "struct VisionModel: invalid type for `sha256`", "struct VisionModel: invalid type for `sha256`"},
      {R"({"models":[{"id":"g","fileName":"g"}]})", "missing field `url`", "struct VisionModel: missing field `url`"},
      {R"({"models":{}})", "struct VisionModelConfig: invalid type for `models`", "invalid type for `models`"},
      {R"({"allowlist":null})", "struct VisionModelConfig: invalid type for `allowlist`",
       "invalid type for `allowlist`"},
      {R"({"allowlist":[1]})", "invalid type for `allowlist` item", "invalid type for `allowlist` item"},
      {R"({"allowlist":[],"allowlist":[]})", "duplicate field `allowlist`", "duplicate field `allowlist`"},
      {R"({"models":[{"id":"g","fileName":"g","url":"u","id":"h"}]})", "duplicate field `id`", "duplicate field `id`"},
      {R"({} x)", "at line 1", "at line 1"},
      {"\xEF\xBB\xBF{}", "byte-order mark", "byte-order mark"},
      {R"("text")", "struct VisionModelConfig: invalid type: string", "struct VisionModelConfig: invalid type: string"},
  };
  for (const auto& c : cases) {
    // Pairing each reading with its own expectation parses every text twice, so a difference
    // between the two programs shows up as two columns of one row.
    for (auto [reading, error] :
         {std::pair{kShellVisionModelReading, c.shell}, std::pair{kSupervisorVisionModelReading, c.supervisor}}) {
      // array_form is set for the shell's reading and not for the supervisor's, so it serves to
      // tell the two traces apart.
      SCOPED_TRACE(c.text + (reading.array_form ? " (shell)" : " (supervisor)"));
      auto config = parse_vision_model_config(c.text, reading);
      // A null expectation means the text must read. The `continue` also keeps the null pointer
      // away from the find() below, which needs a real string.
      if (!error) {
        EXPECT_TRUE(config) << config.error().text;
        continue;
      }
      ASSERT_FALSE(config);
      // Missing, duplicate and mistyped fields count as Json errors just as broken syntax does.
      EXPECT_EQ(config.error().kind, ErrorKind::Json);
      EXPECT_NE(config.error().text.find(error), std::string::npos) << config.error().text;
    }
  }
}

TEST(VisionModelConfigReading, ValuesOfBothForms) {
  // The second record stops after three values (id, file name, URL), so the shell's reading has no
  // digest for it and refuses the whole text, although the first record is complete.
  auto arrays = parse_vision_model_config(R"([["https://a/"],[["g","f","u","s",true],["h","i","v"]]])",
                                          kShellVisionModelReading);
  ASSERT_FALSE(arrays) << "the second model lacks its digest";
  arrays = parse_vision_model_config(R"([["https://a/"],[["g","f","u","s",true]]])", kShellVisionModelReading);
  ASSERT_TRUE(arrays) << arrays.error().text;
  EXPECT_EQ(arrays->allowlist, std::vector<std::string>{"https://a/"});
  ASSERT_EQ(arrays->models.size(), 1u);
  EXPECT_EQ(arrays->models[0].file_name, "f");
  EXPECT_EQ(arrays->models[0].sha256, "s");
  EXPECT_TRUE(arrays->models[0].requires_license_acceptance);

  auto skipped = parse_vision_model_config(
      R"({"allowlist":["a"],"models":[{"id":"g","fileName":"g.task","url":"u","requiresLicenseAcceptance":true}]})",
      kSupervisorVisionModelReading);
  ASSERT_TRUE(skipped) << skipped.error().text;
  // A digest left out reads as an empty string. The flag is true in the text but stays false,
  // because this reading passes over it.
  EXPECT_EQ(skipped->models.at(0).sha256, "");
  EXPECT_FALSE(skipped->models.at(0).requires_license_acceptance);
}

TEST(VisionModelConfigReading, WrittenRecordReadsBack) {
  VisionModelConfig config{
      {"https://m.test/"},
      {{"gesture", "g.task", "https://m.test/g", "ab", false}, {"insightface", "b.zip", "", "", true}}};
  // The second model's empty URL and digest must still be written out: both readings refuse a
  // model without `url`, and the shell's also refuses one without `sha256`.
  const std::string text = to_json(config).dump(2);
  for (const auto& reading : {kShellVisionModelReading, kSupervisorVisionModelReading}) {
    auto back = parse_vision_model_config(text, reading);
    ASSERT_TRUE(back) << back.error().text;
    EXPECT_EQ(back->models.at(1).file_name, "b.zip");
    EXPECT_EQ(back->models.at(0).sha256, "ab");
    // The supervisor does not read the consent flag.
    EXPECT_EQ(back->models.at(1).requires_license_acceptance, reading.license_flag_read);
  }
}

TEST(VisionModelConfigReading, ShippedFileConfiguresNothing) {
  std::ifstream in(PELLORA_SOURCE_DIR "/defaults/vision-models.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  for (const auto& reading : {kShellVisionModelReading, kSupervisorVisionModelReading}) {
    auto config = parse_vision_model_config(text.str(), reading);
    ASSERT_TRUE(config) << config.error().text;
    EXPECT_TRUE(config->allowlist.empty());
    // The size is asserted first because the indexing below would run past the end of a shorter
    // list.
    ASSERT_EQ(config->models.size(), 2u);
    EXPECT_EQ(config->models[0].id, "gesture");
    EXPECT_EQ(config->models[0].file_name, "gesture_recognizer.task");
    EXPECT_EQ(config->models[1].id, "insightface");
    EXPECT_EQ(config->models[1].file_name, "buffalo_m.zip");
    // The models are named but have no URL or digest, so a real value that slips into the defaults
    // file fails here.
    for (const auto& m : config->models) {
      EXPECT_EQ(m.url, "");
      EXPECT_EQ(m.sha256, "");
    }
  }
}

}  // namespace
}  // namespace pellora::common
