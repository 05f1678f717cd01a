/*
 * Turns environment variables into the children's commands and the supervision limits.
 * supervisor_config_from_env has optional_child_spec read each command, which in turn uses
 * split_command_line. A child without a usable command is left out, except the core, which falls
 * back to its default.
 */
#include "children/child_config.h"

#include "numeric_settings.h"
#include "pellora/common/atomic_file.h"
#include "pellora/common/env.h"
#include "pellora/common/utf8.h"

namespace pellora::supervisor {

std::vector<std::string> default_core_command() { return {"pnpm", "--filter", "@pellora/server", "start"}; }

std::vector<std::string> split_command_line(std::string_view text) {
  // Tested before splitting so that a program path with spaces stays whole: "/opt/my app/run" is
  // one piece if it exists, otherwise two.
  if (!text.empty() && common::path_exists(std::string(text))) return {std::string(text)};
  std::vector<std::string> out;
  for (auto piece : common::split_unicode_ws(text)) out.emplace_back(piece);
  return out;
}

std::optional<ChildSpec> optional_child_spec(std::string_view name, std::string_view variable) {
  auto text = common::env_var(variable);
  if (!text) return std::nullopt;
  auto args = split_command_line(*text);
  // White space alone counts as unset, so a returned spec has at least a program name.
  if (args.empty()) return std::nullopt;
  return ChildSpec{std::string(name), std::move(args)};
}

SupervisorConfig supervisor_config_from_env() {
  SupervisorConfig c;
  auto core = optional_child_spec("core", "PELLORA_CORE_COMMAND");
  c.core = core ? std::move(*core) : ChildSpec{"core", default_core_command()};
  c.agent = optional_child_spec("agent", "PELLORA_AGENT_COMMAND");
  c.vision = optional_child_spec("vision", "PELLORA_VISION_COMMAND");
  c.ui = optional_child_spec("ui", "PELLORA_UI_COMMAND");
  c.core_startup_timeout_seconds = number_setting(kCoreStartupTimeoutSeconds);
  c.restart.max_failures = number_setting(kRestartMaxFailures);
  c.restart.window_seconds = number_setting(kRestartWindowSeconds);
  c.restart.max_backoff_seconds = number_setting(kRestartMaxBackoffSeconds);
  return c;
}

}  // namespace pellora::supervisor
