/*
 * Turns the JSON arguments of commands into typed records and builds the AppHandle that command
 * bodies receive. A model request is read in two steps: argument_object finds the record under its
 * key, then field reads one member at a time. field returns a bare reason, and the caller wraps it
 * with invalid_arg so that the message names the command and the key. Update configurations go to
 * the updater's own parser, and only the text of its error is kept.
 */
#include "pellora/kiosk/command_args.h"

#include <fmt/format.h>

#include "pellora/platform/program_path.h"

namespace pellora::kiosk {

using common::Json;

namespace {

std::string json_type_name(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return fmt::format("boolean `{}`", v.get<bool>());
    // dump adds the quotes and escapes. The replace handler swaps invalid UTF-8 for a substitute
    // character where the default would throw while an error is being reported.
    case Json::value_t::string: return fmt::format("string {}", v.dump(-1, ' ', false, Json::error_handler_t::replace));
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return fmt::format("integer `{}`", v.dump());
    case Json::value_t::number_float: return fmt::format("floating point `{}`", v.dump());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

std::string invalid_arg(std::string_view command, std::string_view key, std::string_view reason) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

// The argument object under `key`, or the invalid-argument text.
std::expected<const Json*, std::string> argument_object(std::string_view command, const Json& payload,
                                                        std::string_view key, std::string_view record) {
  const Json* value = nullptr;
  if (payload.is_object()) {
    auto it = payload.find(key);
    if (it != payload.end()) value = &*it;
  }
  // Covers an absent key and a payload that is not an object. A null under the key is found, so it
  // fails the next test with "invalid type: null".
  if (!value) {
    return std::unexpected(invalid_arg(command, key, fmt::format("command {} missing required key {}", command, key)));
  }
  if (!value->is_object()) {
    return std::unexpected(
        invalid_arg(command, key, fmt::format("invalid type: {}, expected struct {}", json_type_name(*value), record)));
  }
  // Points into payload, which has to outlive the use of the result.
  return value;
}

// Reads one field of an argument record. Absent: `fallback` when given, else "missing field".
template <typename T>
std::expected<T, std::string> field(const Json& object, std::string_view name, std::optional<T> fallback) {
  auto it = object.find(name);
  if (it == object.end()) {
    // The fallback covers absence only; a present value of the wrong type is still an error.
    if (fallback) return *fallback;
    return std::unexpected(fmt::format("missing field `{}`", name));
  }
  // A T other than bool takes the string branch, so a further field type needs its own branch
  // here.
  if constexpr (std::is_same_v<T, bool>) {
    if (!it->is_boolean())
      return std::unexpected(fmt::format("invalid type: {}, expected a boolean", json_type_name(*it)));
    return it->template get<bool>();
  } else {
    if (!it->is_string())
      return std::unexpected(fmt::format("invalid type: {}, expected a string", json_type_name(*it)));
    return it->template get<std::string>();
  }
}

}  // namespace

AppHandle app_handle_for(std::string identifier, const platform::EnvReader& env) {
  AppHandle app;
  app.app_data_dir = platform::user_data_dir(env);
  // Has to come before identifier is moved from below. Without a user data directory the member
  // stays empty and nothing is appended.
  if (app.app_data_dir) *app.app_data_dir /= identifier;
  app.program_path = platform::own_program_file().value_or(std::filesystem::path());
  app.identifier = std::move(identifier);
  return app;
}

std::expected<UpdateConfig, std::string> parse_update_config_arg(std::string_view command, const Json& payload) {
  // The qualifier picks the updater's function, which takes the payload first, and not this one
  // again.
  auto config = updater::parse_update_config_arg(payload, command);
  if (!config) return std::unexpected(std::move(config.error().text));
  return std::move(*config);
}

std::expected<ModelInstallRequest, std::string> parse_model_install_request_arg(std::string_view command,
                                                                                const Json& payload) {
  constexpr std::string_view kKey = "request";
  auto object = argument_object(command, payload, kKey, "ModelInstallRequest");
  if (!object) return std::unexpected(object.error());
  const Json& o = **object;
  // Passing nullopt makes the field required. A request without "licenseAccepted" fails with
  // "invalid args `request` for command `install_vision_model`: missing field `licenseAccepted`",
  // so consent is never assumed.
  auto id = field<std::string>(o, "modelId", std::nullopt);
  if (!id) return std::unexpected(invalid_arg(command, kKey, id.error()));
  auto accepted = field<bool>(o, "licenseAccepted", std::nullopt);
  if (!accepted) return std::unexpected(invalid_arg(command, kKey, accepted.error()));
  return ModelInstallRequest{std::move(*id), *accepted};
}

}  // namespace pellora::kiosk
