// The models folder, the model status and the installation of one configured model.
#pragma once

#include <filesystem>
#include <string_view>

#include "pellora/common/error.h"
#include "pellora/common/http_client.h"
#include "pellora/common/json_strict.h"

namespace pellora::kiosk {

// "<install root>/data/vision/models", created with all missing parents. Io error otherwise.
common::Result<std::filesystem::path> models_dir(const std::filesystem::path& install_root);

// ModelStatus: gestureModelInstalled, faceModelInstalled, gestureModelConfigured, faceModelConfigured,
// configPath, modelsDir (in that order). Creates the models folder and, when missing, the configuration.
common::Result<common::OrderedJson> vision_model_status(const std::filesystem::path& install_root);

// Settings of the model download client: user agent "pellora-updater", 30 s time-out.
common::HttpOptions model_download_http_options();

// Downloads the first configured model with `model_id` into the models folder, after consent where the
// model asks for it, only from allowlisted addresses (every redirect hop included), and moves it into
// place only after its digest matched. Answers ModelInstallResult: installed (true), filePath.
// Errors, first failing check wins: the configuration's, "model not configured", "license acceptance
// required", "model URL is not allowlisted", "model file name is not a plain file name", the folder's,
// the HTTP client's (a refused redirect: "model download redirected to an address that is not
// allowlisted"), the file system's, "sha256 mismatch".
common::Result<common::OrderedJson> install_configured_model(
    const std::filesystem::path& install_root, std::string_view model_id, bool license_accepted,
    const common::HttpOptions& http = model_download_http_options());

}  // namespace pellora::kiosk
