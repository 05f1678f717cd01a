// The child commands and supervision settings, read from the environment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellora::supervisor {

struct ChildSpec {
  std::string name;               // "core", "agent", "vision" or "ui"
  std::vector<std::string> args;  // the first names the program
};

struct RestartPolicy {
  std::uint64_t max_failures = 5;
  std::uint64_t window_seconds = 120;
  std::uint64_t max_backoff_seconds = 30;
};

struct SupervisorConfig {
  ChildSpec core;
  std::optional<ChildSpec> agent, vision, ui;
  std::uint64_t core_startup_timeout_seconds = 20;
  RestartPolicy restart;
};

// The core's command when none is configured.
std::vector<std::string> default_core_command();

// One element (the whole text) when a file or folder exists at exactly that path; otherwise the
// pieces between runs of Unicode white space. Quotes and backslashes are ordinary characters.
// `text` must be valid UTF-8.
std::vector<std::string> split_command_line(std::string_view text);

// The child named `name` when `variable` (or its older name) is set to valid Unicode that splits
// into at least one piece.
std::optional<ChildSpec> optional_child_spec(std::string_view name, std::string_view variable);

// PELLORA_CORE_COMMAND, PELLORA_AGENT/VISION/UI_COMMAND, the core start-up timeout and the restart
// policy, each with its default. Never fails.
SupervisorConfig supervisor_config_from_env();

}  // namespace pellora::supervisor
