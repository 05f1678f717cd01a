/*
 * Turns update.json or a command's "config" argument into an UpdateConfig, and an UpdateConfig
 * back into JSON. File and argument both end in read_update_config, so they obey the same field
 * rules. The token makes a round trip: get_update_config hands it out masked, and
 * save_update_config puts the stored one back when the mask returns, so a caller can change the
 * other fields without ever seeing it.
 */
#include "updater/update_config.h"

#include <fmt/format.h>

#include "pellora/common/atomic_file.h"
#include "pellora/common/utf8.h"
#include "updater/install_root.h"
#include "updater/json_file.h"
#include "updater/release_api.h"

namespace pellora::kiosk::updater {

Result<UpdateConfig> read_update_config(const common::Json& value, std::string_view text) {
  // The order of this list is also the order of the values when the record comes as an array, so
  // moving a key changes how such input is read.
  common::RecordReader r(value, "UpdateConfig", text,
                         {"releaseApiUrl", "stableOnly", "githubToken", "publicKeyBase64"});
  if (auto s = r.expect_record(); !s) return common::fail(s.error());
  UpdateConfig c;
  // Fields are read one after the other and the first bad one decides the error. Only this one has
  // to be present.
  auto url = r.required_string("releaseApiUrl");
  if (!url) return common::fail(url.error());
  auto stable = r.bool_or("stableOnly", true);
  if (!stable) return common::fail(stable.error());
  auto token = r.string_or("githubToken", "");
  if (!token) return common::fail(token.error());
  auto key = r.string_or("publicKeyBase64", "");
  if (!key) return common::fail(key.error());
  return UpdateConfig{std::move(*url), *stable, std::move(*token), std::move(*key)};
}

Result<UpdateConfig> parse_update_config(std::string_view text) {
  auto v = common::parse_json_strict(text);
  if (!v) return common::fail(v.error());
  return read_update_config(*v, text);
}

Result<UpdateConfig> parse_update_config_arg(const common::Json& args, std::string_view command) {
  auto invalid = [&](std::string_view reason) {
    return common::fail(Error::message(fmt::format("invalid args `config` for command `{}`: {}", command, reason)));
  };
  // Stays null both when the arguments are no object and when the key is absent, so both cases get
  // the missing-key message.
  const common::Json* value = nullptr;
  if (args.is_object()) {
    auto it = args.find("config");
    if (it != args.end()) value = &*it;
  }
  if (!value) return invalid(fmt::format("command {} missing required key config", command));
  // The value arrives without its source text, so it is written out again; positions in errors
  // refer to this compact form.
  const std::string text = value->dump();
  auto config = read_update_config(*value, text);
  if (!config) return invalid(config.error().text);
  return config;
}

// Writes the token as it stands, because this form goes into update.json. An answer for a caller
// has to be masked beforehand, as get_update_config does.
common::OrderedJson to_json(const UpdateConfig& config) {
  common::OrderedJson j = common::OrderedJson::object();
  j["releaseApiUrl"] = config.releaseApiUrl;
  j["stableOnly"] = config.stableOnly;
  j["githubToken"] = config.githubToken;
  j["publicKeyBase64"] = config.publicKeyBase64;
  return j;
}

Result<UpdateConfig> load_update_config(const UpdaterContext& app) {
  auto path = config_file_path(app, kUpdateConfigFile);
  if (!path) return common::fail(path.error());
  auto text = common::read_file_utf8(*path);
  if (!text) return UpdateConfig{};
  auto config = parse_update_config(*text);
  if (!config) return UpdateConfig{};
  return config;
}

Result<UpdateConfig> get_update_config(const UpdaterContext& app) {
  auto config = load_update_config(app);
  if (!config) return config;
  // An empty token stays empty, so a caller can still tell "none set" from "set".
  if (!config->githubToken.empty()) config->githubToken = std::string(kMaskedToken);
  return config;
}

Status save_update_config(const UpdaterContext& app, UpdateConfig config) {
  // A blank address skips validation, so that an unconfigured state can be saved.
  if (!common::is_blank(config.releaseApiUrl)) {
    if (auto s = validate_release_api_url(app, config.releaseApiUrl); !s) return s;
  }
  // One star anywhere marks the token as masked: with "abc" stored, both "********" and "ab*" keep
  // "abc". When update.json is missing or unreadable, the loaded defaults make the token empty.
  if (config.githubToken.find('*') != std::string::npos) {
    auto stored = load_update_config(app);
    config.githubToken = stored ? stored->githubToken : std::string();
  }
  auto path = config_file_path(app, kUpdateConfigFile);
  if (!path) return common::fail(path.error());
  // The token is a credential: only the owner may read the file.
  return write_json_atomic(*path, to_json(config), 0600);
}

}  // namespace pellora::kiosk::updater
