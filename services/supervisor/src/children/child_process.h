// Starting, stopping and watching one child: its environment, its process group held by the
// keeper, and its output captured into the JSON-lines logs.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "children/child_config.h"
#include "children/core_ready_file.h"
#include "paths.h"
#include "pellora/common/time_format.h"
#include "pellora/platform/child_keeper.h"
#include "runtime_state.h"
#include "supervisor_error.h"

namespace pellora::supervisor {

// How long a stopped child may take to end after SIGTERM before its group is killed.
inline constexpr std::chrono::milliseconds kDefaultStopGrace{5000};

// What every start of a child needs besides its record: the start parameters as at start-up.
struct ChildLaunch {
  SupervisorPaths paths;
  std::string runtime_instance_id;
  std::string installation_id;
  platform::ChildKeeper* keeper = nullptr;  // every child's group is registered here before it runs
  std::chrono::milliseconds stop_grace = kDefaultStopGrace;
  common::WallClock wall = common::system_now;
};

// A new record for a configured child: no process, no failures, nothing set, restartCount 0.
ChildRecord make_child_record(const ChildSpec& spec);

// The whole environment of a child: `base` ("NAME=value" entries, normally this process's
// environment), then the supervisor's variables overriding entries of the same name; the core's
// three variables for the record named "core"; the six endpoint variables when `endpoints` is set.
std::vector<std::string> child_environment(const std::string& name, const ChildLaunch& launch,
                                           const std::optional<CoreReady>& endpoints,
                                           const std::vector<std::string>& base);

// This process's environment as "NAME=value" entries.
std::vector<std::string> current_environment();

// Starts the record's child (which must hold none): "{name} command is empty", "failed to start
// {name}: {err}" (nothing started), or the keeper's Io error (the process is killed before it ran).
// On success the record holds the child, startedAt is set, lastExitCode cleared, and for every child
// but the core lastHealthyAt is set too. Two pump threads capture its output.
Status spawn_child(ChildRecord& record, const ChildLaunch& launch, const std::optional<CoreReady>& endpoints);

// Ends the record's child and its process group (SIGTERM, then SIGKILL after the grace) and waits
// for it. Nothing happens without a child. The exit code is not recorded. Afterwards the keeper no
// longer holds the group and the output pumps finish.
void stop_child(ChildRecord& record, std::chrono::milliseconds grace = kDefaultStopGrace);

// None while the child runs (or without one); its exit code (128 + signal for a signal) once it has
// ended, after which the record holds no child: what was left of its process group is killed, the
// keeper no longer holds the group and the output pumps finish. Io error when the query fails.
Result<std::optional<int>> poll_child_exit(ChildRecord& record);

}  // namespace pellora::supervisor
