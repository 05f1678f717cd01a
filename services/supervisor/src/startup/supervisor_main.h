// The supervisor's entry: start-up up to the instance lock and the runtime check, the second-instance
// branch and the fatal error path. locked_startup.h goes on from the process group.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "paths.h"
#include "pellora/platform/instance_lock.h"
#include "pellora/platform/stop_signals.h"
#include "splash/progress.h"
#include "supervisor_error.h"

namespace pellora::supervisor {

// What start-up has built by the time it hands over to the children and the loop. Members are
// released in reverse order of declaration when the run ends, the fatal path included.
struct StartupState {
  SupervisorPaths paths;
  std::string installation_id;
  std::optional<platform::InstanceLock> lock;
  std::string runtime_instance_id;
  platform::ShutdownFlag shutdown_flag;
};

// Prints the running instance's runtime.json and a line feed to standard output; nothing when the file
// does not exist. Io error when it exists but cannot be read as UTF-8.
Status report_running_instance(const std::filesystem::path& runtime_json_path);

// The Message "failed to install signal handler: {err}".
SupervisorError signal_handler_error(const SupervisorError& err);

// The whole run: start-up, then supervision. Returns the process exit code; on the fatal path it has
// already logged the error and printed "pellora-supervisor failed: {err}" to standard error.
int supervisor_main();

}  // namespace pellora::supervisor
