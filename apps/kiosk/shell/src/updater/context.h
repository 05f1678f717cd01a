// What every updater operation is given in place of the shell's application handle: where the
// release service is, how the install root is found, and the install status it reports to.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pellora/common/error.h"

namespace pellora::kiosk::updater {

namespace fs = std::filesystem;
using common::Error;
using common::Result;
using common::Status;

class InstallStatusCell;

// The release service's REST base the shell ships with: scheme and host, no path, no closing "/".
inline constexpr std::string_view kShippedApiBase = "https://api.github.com";
// The shell's own version: what the updater assumes when current.json cannot be read.
inline constexpr std::string_view kBuiltInVersion = "0.6.7";
// The shell's application identifier, from which its per-user data folder is derived.
inline constexpr std::string_view kDefaultAppIdentifier = "app.pellora.kiosk";

struct UpdaterContext {
  // Scheme and host of the release service's REST API. Not a user setting: tests point it at a
  // loopback service.
  std::string api_base{kShippedApiBase};
  // Reads an environment variable as raw bytes; none when unset.
  std::function<std::optional<std::string>(const std::string& name)> env;
  // Full path of the running program; the default reads /proc/self/exe.
  std::function<Result<fs::path>()> program_path;
  // The shell's per-user application-data folder; the default is $XDG_DATA_HOME (or
  // ~/.local/share) followed by `app_identifier`.
  std::function<Result<fs::path>()> app_data_dir;
  std::string app_identifier{kDefaultAppIdentifier};
  // Starts `body` on a new detached thread; the default uses std::thread. Fails when no thread
  // could be started.
  std::function<Status(std::function<void()> body)> start_thread;
  // The install status this context reports to; the default is the one record of the process.
  std::shared_ptr<InstallStatusCell> install_status;
};

// A context with every hook set to its default (the process environment, /proc/self/exe, the
// XDG data folder, std::thread, the process-wide install status).
UpdaterContext default_context();

// Fills every unset hook of `ctx` with its default.
UpdaterContext with_defaults(UpdaterContext ctx);

}  // namespace pellora::kiosk::updater
