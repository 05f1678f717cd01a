// The arguments native commands take: the application handle and the two JSON argument records.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "pellora/common/json_strict.h"

namespace pellora::kiosk {

// What the host hands to command bodies about the running application. Not read from the payload.
struct AppHandle {
  std::string identifier;                 // reverse-domain application identifier
  std::filesystem::path app_data_dir;     // per-user application-data folder of the shell
  std::filesystem::path program_path;     // the running program file
};

// The payload key "config" of save_update_config.
struct UpdateConfig {
  std::string releaseApiUrl;
  bool stableOnly = true;
  std::string githubToken;
  std::string publicKeyBase64;
};

// The payload key "request" of install_vision_model.
struct ModelInstallRequest {
  std::string modelId;
  bool licenseAccepted = false;
};

// Reads payload["config"]: releaseApiUrl required; stableOnly true, githubToken and publicKeyBase64
// "" when absent; other keys ignored. Fails with the invalid-argument text naming `config` and
// `command`, ending with the reason (missing argument, or why the value is unreadable).
std::expected<UpdateConfig, std::string> parse_update_config_arg(std::string_view command,
                                                                 const common::Json& payload);

// Reads payload["request"]: modelId (text) and licenseAccepted (boolean), both required.
std::expected<ModelInstallRequest, std::string> parse_model_install_request_arg(std::string_view command,
                                                                                const common::Json& payload);

}  // namespace pellora::kiosk
