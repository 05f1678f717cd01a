// Where the supervisor's runtime descriptor lies, and the two commands that read it.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "pellora/kiosk/command_result.h"

namespace pellora::kiosk {

// What the lookup consults; every piece is replaceable in tests.
struct LookupEnvironment {
  // Raw value of a variable, else of its "VESSA_" twin; empty values count as set.
  std::function<std::optional<std::string>(std::string_view)> env_with_legacy;
  // Absolute path of the running program, or nothing when it cannot be determined.
  std::function<std::optional<std::filesystem::path>()> program_path;
  // The current working folder, or nothing.
  std::function<std::optional<std::filesystem::path>()> current_dir;

  // The process's real environment, /proc/self/exe and getcwd.
  static LookupEnvironment system();
};

// First match wins: PELLORA_RUNTIME_FILE as given; PELLORA_RUNTIME_DIR/runtime.json; the install
// root four levels above the program (holding both "current.json" and "versions")
// + runtime/runtime.json; the working folder (or ".") + runtime/runtime.json. Never fails.
std::filesystem::path runtime_descriptor_path(const LookupEnvironment& env);

// {"coreHttpUrl": core.httpUrl + "/api/v1", "coreWsUrl": core.wsUrl + "/ws"}, read afresh.
// Errors: "failed to read <path>: ...", "failed to parse <path>: ...",
// "runtime descriptor has no core object", "... no core.httpUrl", "... no core.wsUrl".
CommandResult get_runtime_config(const LookupEnvironment& env);

// {"runtimeFile": path text, "descriptor": the whole parsed file with object keys sorted}.
// Errors: the read and parse texts of get_runtime_config.
CommandResult get_runtime_diagnostics(const LookupEnvironment& env);

}  // namespace pellora::kiosk
