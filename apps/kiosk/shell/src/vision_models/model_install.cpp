/*
 * Reports the state of the vision models and installs one of them, as the configuration below the
 * install root describes. Both operations load the configuration afresh and create the models
 * folder themselves, so neither needs the other to have run. An install checks the chosen entry
 * first and then leaves transfer and digest to download_verified, with a redirect check that
 * applies the same allowlist to later hops.
 */
#include "vision_models/model_install.h"

#include <algorithm>
#include <system_error>

#include "pellora/common/atomic_file.h"
#include "pellora/common/model_download.h"
#include "pellora/common/verified_download.h"
#include "updater/install_root.h"
#include "vision_models/model_file.h"

namespace pellora::kiosk {
namespace fs = std::filesystem;
using common::Error;
using common::fail;

namespace {

// These ids are compared with the ids in the configuration file; the built-in configuration uses
// the same two.
constexpr std::string_view kGestureId = "gesture";
constexpr std::string_view kFaceId = "insightface";

// One allowlisted entry with the id is enough, wherever it stands in the list.
bool any_allowlisted(const VisionModelConfig& config, std::string_view id) {
  return std::ranges::any_of(config.models,
                             [&](const VisionModel& m) { return m.id == id && model_is_allowlisted(m, config); });
}

}  // namespace

common::Result<fs::path> models_dir(const fs::path& install_root) {
  fs::path dir = install_root / "data" / "vision" / "models";
  std::error_code ec;
  // The return value is also false when the folder already exists, so only the error code tells a
  // failure.
  fs::create_directories(dir, ec);
  if (ec) return fail(Error::io(fmt::format("{}: {}", dir.string(), Error::from_error_code(ec).text)));
  return dir;
}

common::Result<common::OrderedJson> vision_model_status(const fs::path& install_root) {
  auto dir = models_dir(install_root);
  if (!dir) return fail(dir.error());
  const fs::path config_path = updater::config_file_path(install_root, kVisionModelsFileName);
  auto config = load_vision_model_config(config_path);
  if (!config) return fail(config.error());
  common::OrderedJson status;
  // Presence on disk is the whole test; no digest is computed for the status.
  status["gestureModelInstalled"] = common::path_exists(*dir / "gesture_recognizer.task");
  // Either the "buffalo_m" folder or the ZIP file counts as installed.
  status["faceModelInstalled"] = common::path_exists(*dir / "buffalo_m") || common::path_exists(*dir / "buffalo_m.zip");
  // "Configured" means that the address passes the allowlist, so both flags are false with the
  // built-in configuration.
  status["gestureModelConfigured"] = any_allowlisted(*config, kGestureId);
  status["faceModelConfigured"] = any_allowlisted(*config, kFaceId);
  status["configPath"] = config_path.string();
  status["modelsDir"] = dir->string();
  return status;
}

// Serves as the default argument of install_configured_model, so a caller can pass other options
// instead.
common::HttpOptions model_download_http_options() {
  common::HttpOptions http;
  http.user_agent = "pellora-updater";
  http.timeout = std::chrono::seconds(30);
  return http;
}

common::Result<common::OrderedJson> install_configured_model(const fs::path& install_root, std::string_view model_id,
                                                             bool license_accepted, const common::HttpOptions& http) {
  auto config = load_vision_model_config(updater::config_file_path(install_root, kVisionModelsFileName));
  if (!config) return fail(config.error());
  // The iterator points into config->models, so the configuration has to stay alive and unchanged
  // while the model is used below.
  auto model = std::ranges::find_if(config->models, [&](const VisionModel& m) { return m.id == model_id; });
  if (model == config->models.end()) return fail(Error::message("model not configured"));
  // Consent matters only for entries that ask for it; for the others the flag is ignored.
  if (model->requires_license_acceptance && !license_accepted)
    return fail(Error::message("license acceptance required"));
  if (!model_is_allowlisted(*model, *config)) return fail(Error::message("model URL is not allowlisted"));
  // The name comes from a configuration file: it must not lead out of the models folder.
  if (!common::is_plain_file_name(model->file_name))
    return fail(Error::message("model file name is not a plain file name"));
  // Comes after the checks on the entry, so a refused model does not cause the folder to be
  // created.
  auto dir = models_dir(install_root);
  if (!dir) return fail(dir.error());

  common::VerifiedDownload download;
  download.url = model->url;
  download.target = *dir / model->file_name;
  download.sha256 = model->sha256;
  // The options are copied before the redirect check is set, so a check_redirect passed in by the
  // caller is replaced, while its other settings stay.
  download.http = http;
  // Every redirect hop has to stay within the allowlist as well.
  download.http.check_redirect = [allowlist = config->allowlist](std::string_view next) -> common::Status {
    // Treats an empty allowlist entry exactly as model_is_allowlisted does for the first address,
    // so a list that admits every start address also admits every hop. The lambda owns its copy of
    // the list.
    if (common::url_is_allowlisted(next, allowlist, common::EmptyAllowlistEntry::MatchesEverything)) return {};
    return fail(Error::message("model download redirected to an address that is not allowlisted"));
  };
  if (auto s = common::download_verified(download); !s) return fail(s.error());

  common::OrderedJson result;
  result["installed"] = true;
  // The path starts with the install root as it was passed in, so a relative root gives a relative
  // path.
  result["filePath"] = download.target.string();
  return result;
}

}  // namespace pellora::kiosk
