// "vision-models.json": the vision models there are and the address prefixes they may be downloaded
// from. One reader for both programs, each with its own strictness.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pellora/common/error.h"
#include "pellora/common/json_strict.h"

namespace pellora::common {

inline constexpr std::string_view kVisionModelsFileName = "vision-models.json";

struct VisionModel {
  std::string id;
  std::string file_name;                     // `fileName`
  std::string url;                           // blank: not configured
  std::string sha256;                        // blank: the download is not checked
  bool requires_license_acceptance = false;  // `requiresLicenseAcceptance`
};

struct VisionModelConfig {
  std::vector<std::string> allowlist;  // address prefixes models may come from
  std::vector<VisionModel> models;
};

// How strictly a program reads the file.
struct VisionModelReading {
  // A model without `sha256` fails the read; otherwise it reads as "".
  bool sha256_required = true;
  // `requiresLicenseAcceptance` is read (an optional boolean); otherwise it is skipped like any
  // unknown key, whatever its type.
  bool license_flag_read = true;
  // Both records may also be written as the array of their values in key order (values missing at
  // the end count as absent keys, more values than keys fail).
  bool array_form = true;
};

// The kiosk shell's reading.
inline constexpr VisionModelReading kShellVisionModelReading{};
// The supervisor's reading at start.
inline constexpr VisionModelReading kSupervisorVisionModelReading{
    .sha256_required = false, .license_flag_read = false, .array_form = false};

// Parses the file's text strictly: one value, exact keys, other keys skipped; `allowlist` and
// `models` may be absent (empty); `id`, `fileName` and `url` are required strings. A key twice, a
// missing required key, a wrong type (null included) or trailing text fails the whole read with a
// Json error naming "struct VisionModelConfig" or "struct VisionModel" and ending with the position.
Result<VisionModelConfig> parse_vision_model_config(std::string_view text, const VisionModelReading& reading);

// The record with keys in declared order, all five keys of every model written.
OrderedJson to_json(const VisionModelConfig& config);

}  // namespace pellora::common
