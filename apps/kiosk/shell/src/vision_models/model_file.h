// The shell's side of "vision-models.json": its built-in content, created when the file is missing,
// and the tests a model must pass before it is downloaded.
#pragma once

#include <filesystem>
#include <string_view>

#include "pellora/common/error.h"
#include "pellora/common/vision_model_config.h"

namespace pellora::kiosk {

using common::kVisionModelsFileName;
using common::VisionModel;
using common::VisionModelConfig;

// Nothing configured: empty allowlist, "gesture" (gesture_recognizer.task) and "insightface"
// (buffalo_m.zip, licence consent required), both without address or digest.
VisionModelConfig builtin_vision_model_config();

// Reads the file with the shell's strictness; writes and returns the built-in configuration when the
// file is missing. An existing file that cannot be read or parsed is an error and is left as it is.
common::Result<VisionModelConfig> load_vision_model_config(const std::filesystem::path& path);

// The model's address is not blank and begins with an allowlist entry at an address boundary (an empty
// entry allows every address).
bool model_is_allowlisted(const VisionModel& model, const VisionModelConfig& config);

}  // namespace pellora::kiosk
