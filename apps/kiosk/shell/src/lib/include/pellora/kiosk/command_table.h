// The table of the shell's 14 native commands and the one dispatcher for them.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pellora/common/json_strict.h"
#include "pellora/kiosk/command_args.h"
#include "pellora/kiosk/command_result.h"

namespace pellora::kiosk {

// One body per command, with exactly the arguments the command takes.
struct CommandBodies {
  using WithApp = std::function<CommandResult(const AppHandle&)>;
  using NoArgs = std::function<CommandResult()>;

  WithApp check_update;
  WithApp rollback_update;
  WithApp get_update_state;
  WithApp get_model_status;
  WithApp get_update_config;
  NoArgs get_runtime_config;
  std::function<CommandResult(const AppHandle&, const UpdateConfig&)> save_update_config;
  WithApp install_update_now;
  WithApp start_update_install;
  std::function<CommandResult(const AppHandle&, const ModelInstallRequest&)> install_vision_model;
  NoArgs get_runtime_diagnostics;
  NoArgs get_update_install_status;
  WithApp restart_runtime_for_update;
  NoArgs get_windows_prerequisite_status;
};

// The answer to one handled call: compact JSON text of the result, or the error text.
using CommandAnswer = std::expected<std::string, std::string>;

// The names of the 14 commands, in table order.
std::span<const std::string_view> command_names();

// Selects the command by exact name (byte for byte), reads its arguments from `payload` (a JSON
// object; other keys ignored), runs the body and serialises its result. Returns nothing for a name
// outside the table; an unreadable `config` or `request` rejects before the body runs.
std::optional<CommandAnswer> dispatch_command(const CommandBodies& bodies, std::string_view name,
                                              const common::Json& payload, const AppHandle& app);

// Compact JSON (no spaces, no line breaks); invalid UTF-8 in texts comes out as U+FFFD.
std::string to_compact_json(const common::OrderedJson& value);

}  // namespace pellora::kiosk
