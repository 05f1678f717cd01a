// The supervisor's reading of vision-models.json: which models to provide at start, where they are
// downloaded from and which address prefixes may be used.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pellora/common/json_strict.h"
#include "supervisor_error.h"

namespace pellora::supervisor {

struct VisionModel {
  std::string id;
  std::string file_name;
  std::string url;
  std::string sha256;  // absent: empty (no digest check)
};

struct VisionModelConfig {
  std::vector<std::string> allowlist;
  std::vector<VisionModel> models;
};

// Parses the file's text strictly: one object; `allowlist` and `models` may be absent (empty);
// `id`, `fileName` and `url` required strings, `sha256` an optional string; every other key
// (`requiresLicenseAcceptance` included) is skipped whatever its type. A key twice, a wrong type or
// trailing text fail: Json error naming "struct VisionModelConfig" or "struct VisionModel".
Result<VisionModelConfig> parse_vision_model_config(std::string_view text);

}  // namespace pellora::supervisor
