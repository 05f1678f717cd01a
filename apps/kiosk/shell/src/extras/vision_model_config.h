// The vision model configuration "vision-models.json": which models may be downloaded, from where.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "pellora/common/error.h"
#include "pellora/common/json_strict.h"

namespace pellora::kiosk {

struct VisionModel {
  std::string id;
  std::string fileName;
  std::string url;     // blank: not configured
  std::string sha256;  // blank: the download is not checked
  bool requiresLicenseAcceptance = false;
};

struct VisionModelConfig {
  std::vector<std::string> allowlist;  // address prefixes models may come from
  std::vector<VisionModel> models;
};

inline constexpr std::string_view kVisionModelsFileName = "vision-models.json";

// Nothing configured: empty allowlist, "gesture" (gesture_recognizer.task) and "insightface"
// (buffalo_m.zip, licence consent required), both without address or digest.
VisionModelConfig builtin_vision_model_config();

// Strict reading: one object (or array of values in key order), exact keys, other keys skipped; a key
// twice, a missing required key, a wrong type (null included) or trailing text fails the whole read
// with a Json error naming "struct VisionModelConfig" or "struct VisionModel".
common::Result<VisionModelConfig> parse_vision_model_config(std::string_view text);

// The record with keys in declared order.
common::OrderedJson to_json(const VisionModelConfig& config);

// Reads the file; writes and returns the built-in configuration when the file is missing. An
// existing file that cannot be read or parsed is an error and is left as it is.
common::Result<VisionModelConfig> load_vision_model_config(const std::filesystem::path& path);

// The model's address is not blank and begins with an allowlist entry at an address boundary (an empty
// entry allows every address).
bool model_is_allowlisted(const VisionModel& model, const VisionModelConfig& config);

// A name that stays inside its folder: not empty, not "." or "..", no "/" or "\" and no NUL.
bool is_plain_file_name(std::string_view name);

}  // namespace pellora::kiosk
