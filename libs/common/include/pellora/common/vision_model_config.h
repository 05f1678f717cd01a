// vision-models.json: which vision models exist, where they are downloaded from, and which address
// prefixes may be used. Read by the supervisor at start and by the kiosk shell's model installer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pellora/common/error.h"
#include "pellora/common/json_strict.h"

namespace pellora::common {

struct VisionModel {
  std::string id;
  std::string file_name;  // `fileName`
  std::string url;
  std::string sha256;                        // blank: no digest check
  bool requires_license_acceptance = false;  // `requiresLicenseAcceptance`
};

struct VisionModelConfig {
  std::vector<std::string> allowlist;
  std::vector<VisionModel> models;
};

// The two readings of the file. Supervisor: `sha256` optional (absent means empty) and
// `requiresLicenseAcceptance` skipped like any unknown key. Shell: `sha256` required and
// `requiresLicenseAcceptance` an optional bool.
enum class VisionConfigReading { Supervisor, Shell };

// Parses the file's text strictly (one object; exact keys, unknown keys skipped; a key twice, a
// missing required key, a wrong type or trailing text fail). Json error naming "struct
// VisionModelConfig" or "struct VisionModel" and the position.
Result<VisionModelConfig> parse_vision_model_config(std::string_view text, VisionConfigReading reading);

// The file's JSON form, keys in their declared order.
OrderedJson vision_model_config_json(const VisionModelConfig& config);

// The configuration that configures nothing: empty allowlist, "gesture" and "insightface" with
// blank addresses and digests (the latter asking for licence consent).
VisionModelConfig builtin_vision_model_config();

}  // namespace pellora::common
