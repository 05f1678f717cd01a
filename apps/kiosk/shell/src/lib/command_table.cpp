/*
 * Runs a command by name and returns its result as JSON text. dispatch_command checks the name
 * against kNames, run picks the body and parses the payload for the two commands that take
 * arguments, and the result is then written out compactly. The caller sees three outcomes: no
 * value for an unknown name, an error text, or JSON. A new command needs both an entry in kNames
 * and a branch in run.
 */
#include "pellora/kiosk/command_table.h"

#include <array>

namespace pellora::kiosk {

using common::Json;

namespace {

// The size must grow with the list. Too many names do not compile, but too few would leave empty
// entries and make "" a known command.
constexpr std::array<std::string_view, 14> kNames{
    "check_update",
    "rollback_update",
    "get_update_state",
    "get_model_status",
    "get_update_config",
    "get_runtime_config",
    "save_update_config",
    "install_update_now",
    "start_update_install",
    "install_vision_model",
    "get_runtime_diagnostics",
    "get_update_install_status",
    "restart_runtime_for_update",
    "get_windows_prerequisite_status",
};

// Runs a body that may be missing from a partly filled table (tests fill only what they need).
template <typename F, typename... A>
CommandResult call(const F& body, std::string_view name, A&&... args) {
  // Calling an empty body would be an error of its own, so an unfilled slot answers with a message
  // that names the command.
  if (!body) return command_error("not available yet: " + std::string(name));
  return body(std::forward<A>(args)...);
}

CommandResult run(const CommandBodies& b, std::string_view name, const Json& payload, const AppHandle& app) {
  if (name == "check_update") return call(b.check_update, name, app);
  if (name == "rollback_update") return call(b.rollback_update, name, app);
  if (name == "get_update_state") return call(b.get_update_state, name, app);
  if (name == "get_model_status") return call(b.get_model_status, name, app);
  if (name == "get_update_config") return call(b.get_update_config, name, app);
  if (name == "get_runtime_config") return call(b.get_runtime_config, name);
  if (name == "save_update_config") {
    // Arguments are parsed before the slot is tested, so a bad payload is reported even when the
    // body is missing.
    auto config = parse_update_config_arg(name, payload);
    if (!config) return command_error(std::move(config.error()));
    return call(b.save_update_config, name, app, *config);
  }
  if (name == "install_update_now") return call(b.install_update_now, name, app);
  if (name == "start_update_install") return call(b.start_update_install, name, app);
  if (name == "install_vision_model") {
    auto request = parse_model_install_request_arg(name, payload);
    if (!request) return command_error(std::move(request.error()));
    return call(b.install_vision_model, name, app, *request);
  }
  if (name == "get_runtime_diagnostics") return call(b.get_runtime_diagnostics, name);
  if (name == "get_update_install_status") return call(b.get_update_install_status, name);
  if (name == "restart_runtime_for_update") return call(b.restart_runtime_for_update, name, app);
  // Needs no comparison because dispatch_command has already refused unknown names. A name added
  // to kNames without a branch above would end up here and run this body.
  return call(b.get_windows_prerequisite_status, name);
}

}  // namespace

std::span<const std::string_view> command_names() { return kNames; }

std::string to_compact_json(const common::OrderedJson& value) {
  // An indent of -1 keeps the text on one line, and the replace handler substitutes invalid UTF-8
  // where the default would throw.
  return value.dump(-1, ' ', false, common::OrderedJson::error_handler_t::replace);
}

std::optional<CommandAnswer> dispatch_command(const CommandBodies& bodies, std::string_view name, const Json& payload,
                                              const AppHandle& app) {
  bool known = false;
  for (std::string_view n : kNames) known = known || n == name;
  // No value, unlike an error, lets the caller word its own "not found" answer.
  if (!known) return std::nullopt;
  CommandResult result = run(bodies, name, payload, app);
  if (!result) return std::unexpected(std::move(result.error()));
  return to_compact_json(*result);
}

}  // namespace pellora::kiosk
