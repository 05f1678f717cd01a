// The arguments native commands take: the application handle and the two JSON argument records.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "pellora/common/json_strict.h"
#include "pellora/platform/user_folders.h"
#include "updater/update_config.h"

namespace pellora::kiosk {

// What the host hands to command bodies about the running application. Not read from the payload.
struct AppHandle {
  std::string identifier;  // reverse-domain application identifier
  // Per-user application-data folder of the shell, or the resolver's error when the user has none.
  common::Result<std::filesystem::path> app_data_dir;
  std::filesystem::path program_path;  // the running program file
};

// The handle of the running shell: its data folder is the user's data folder (from `env`) followed by
// the identifier; its program is /proc/self/exe.
AppHandle app_handle_for(std::string identifier, const platform::EnvReader& env);

// The payload key "config" of save_update_config: the updater's record.
using UpdateConfig = updater::UpdateConfig;

// The payload key "request" of install_vision_model.
struct ModelInstallRequest {
  std::string modelId;
  bool licenseAccepted = false;
};

// Reads payload["config"] with the updater's reader of the record (an object, or the array of its
// values in key order): releaseApiUrl required; stableOnly true, githubToken and publicKeyBase64 ""
// when absent; other keys ignored. Fails with the invalid-argument text naming `config` and
// `command`, ending with the reason (missing argument, or why the value is unreadable).
std::expected<UpdateConfig, std::string> parse_update_config_arg(std::string_view command, const common::Json& payload);

// Reads payload["request"]: modelId (text) and licenseAccepted (boolean), both required.
std::expected<ModelInstallRequest, std::string> parse_model_install_request_arg(std::string_view command,
                                                                                const common::Json& payload);

}  // namespace pellora::kiosk
