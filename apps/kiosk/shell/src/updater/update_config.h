// update.json: the release address, the stable-only switch, the release service token and the
// release public key.
#pragma once

#include <string>
#include <string_view>

#include "pellora/common/json_strict.h"
#include "updater/context.h"

namespace pellora::kiosk::updater {

inline constexpr std::string_view kUpdateConfigFile = "update.json";
inline constexpr std::string_view kMaskedToken = "********";

struct UpdateConfig {
  std::string releaseApiUrl;
  bool stableOnly = true;
  std::string githubToken;
  std::string publicKeyBase64;
};

// Reads one UpdateConfig from JSON text, as an object or as the array of its values in key order.
// Fails with the JSON reader's text, which names the record and ends with the position.
Result<UpdateConfig> parse_update_config(std::string_view text);
// The same rules applied to a value that is already parsed (a command argument); `text` is the
// value's own text for positions.
Result<UpdateConfig> read_update_config(const common::Json& value, std::string_view text);

// Reads the argument "config" of a command's JSON arguments as UpdateConfig. Fails with the
// invalid-argument text "invalid args `config` for command `<command>`: " and the reason.
Result<UpdateConfig> parse_update_config_arg(const common::Json& args, std::string_view command);

common::OrderedJson to_json(const UpdateConfig& config);

// The stored configuration; the built-in defaults when update.json is missing or cannot be read
// or parsed. Fails only when the install root cannot be found.
Result<UpdateConfig> load_update_config(const UpdaterContext& app);

// The stored configuration with a non-empty token replaced by "********".
Result<UpdateConfig> get_update_config(const UpdaterContext& app);

// Validates a non-blank release address, keeps the stored token when the received one holds a "*",
// and writes update.json whole with mode 0600. Nothing is written on failure.
Status save_update_config(const UpdaterContext& app, UpdateConfig config);

}  // namespace pellora::kiosk::updater
