/*
 * Provides the vision model configuration, putting the built-in one on disk at first use, and
 * decides whether a model's address is permitted.
 */
#include "vision_models/model_file.h"

#include "pellora/common/atomic_file.h"
#include "pellora/common/model_download.h"
#include "updater/json_file.h"

namespace pellora::kiosk {
namespace fs = std::filesystem;

// Without an address and with an empty allowlist, both entries fail model_is_allowlisted, so
// neither can be installed until the file is edited.
VisionModelConfig builtin_vision_model_config() {
  return VisionModelConfig{
      .allowlist = {},
      .models = {{"gesture", "gesture_recognizer.task", "", "", false}, {"insightface", "buffalo_m.zip", "", "", true}},
  };
}

common::Result<VisionModelConfig> load_vision_model_config(const fs::path& path) {
  if (!common::path_exists(path)) {
    VisionModelConfig builtin = builtin_vision_model_config();
    // A failed write is returned as an error, so the built-in configuration is not used unless it
    // is also on disk.
    if (auto s = updater::write_json_atomic(path, common::to_json(builtin)); !s) return common::fail(s.error());
    return builtin;
  }
  auto text = common::read_file_utf8(path);
  if (!text) return common::fail(text.error());
  return common::parse_vision_model_config(*text, common::kShellVisionModelReading);
}

bool model_is_allowlisted(const VisionModel& model, const VisionModelConfig& config) {
  return common::url_is_allowlisted(model.url, config.allowlist, common::EmptyAllowlistEntry::MatchesEverything);
}

}  // namespace pellora::kiosk
