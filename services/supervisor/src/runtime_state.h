// The runtime descriptor (runtime.json): one status object per service, rewritten whole after
// every change of a child's state. The supervisor is its only writer.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pellora/common/json_strict.h"
#include "pellora/common/time_format.h"
#include "pellora/common/unique_fd.h"
#include "supervisor_error.h"

namespace pellora::platform {
class ChildKeeper;
}

namespace pellora::supervisor {

inline constexpr std::string_view kSupervisorVersion = "0.6.7";

enum class ServiceState { Stopped, Starting, Ready, Degraded, Unhealthy, Restarting, Failed, Stopping };

// "STOPPED", "STARTING", ... as written into runtime.json.
std::string_view service_state_name(ServiceState state);

using common::WallTime;
using MonoTime = std::chrono::steady_clock::time_point;

struct ServiceStatus {
  std::optional<std::uint32_t> pid;
  ServiceState status = ServiceState::Stopped;
  std::optional<WallTime> started_at;
  std::optional<std::string> version;
  std::optional<std::uint16_t> port;
  std::optional<std::string> http_url;
  std::optional<std::string> ws_url;
  std::optional<std::int32_t> last_exit_code;
  std::uint32_t restart_count = 0;
  std::optional<WallTime> last_healthy_at;
};

struct RuntimeState {
  std::uint8_t schema_version = 1;
  std::string installation_id;
  std::string runtime_instance_id;
  std::uint32_t supervisor_pid = 0;
  std::string supervisor_version{kSupervisorVersion};
  WallTime written_at{};
  ServiceStatus core, agent, vision, ui;
};

// The process a run record holds while its child runs. Its output pipes belong to the log pumps.
struct RunningChild {
  pid_t pid = -1;
  common::UniqueFd exit_notifier;  // readable once the process has ended (may be invalid)
  // The write end of the pumps' stop pipe: closing it (with this record) tells both output pumps to
  // log what is left in the pipes and end, even when a process outside the group holds them open.
  common::UniqueFd pumps_stop;
  platform::ChildKeeper* keeper = nullptr;  // holds the child's process group (may be none)
};

// What the supervisor keeps per configured child.
struct ChildRecord {
  std::string name;               // "core", "agent", "vision" or "ui"
  std::vector<std::string> args;  // the first names the program
  std::optional<RunningChild> child;
  std::vector<MonoTime> failures;  // oldest first, pruned to the failure window
  std::optional<std::string> version, http_url, ws_url;
  std::optional<std::int32_t> last_exit_code;
  std::optional<std::uint16_t> port;
  std::optional<WallTime> started_at, last_healthy_at;
  std::uint32_t restart_count = 0;
};

// A fresh state: schema 1, the ids, this process's id, version "0.6.7", writtenAt = now, all four
// services STOPPED with nothing else set.
RuntimeState make_runtime_state(std::string installation_id, std::string runtime_instance_id, WallTime now);

// The record's values as a status object with `status`; pid from its running child.
ServiceStatus service_snapshot(const ChildRecord& record, ServiceState status);

// Replaces the status object named `service`; any other name leaves the state unchanged.
void set_service_status(RuntimeState& state, std::string_view service, ServiceStatus snapshot);

// Sets only the `status` key of all four services to STOPPING (the stop paths).
void mark_all_stopping(RuntimeState& state);

// The file's text: two-space indented JSON, keys in the documented order, one closing line feed.
std::string runtime_state_text(const RuntimeState& state);

// Sets writtenAt to `now`, creates the folder, writes the text to "runtime.tmp" beside `path`,
// flushes it and renames it over `path`. Io (or Json) error; the old file stays on failure.
Status write_runtime_json(RuntimeState& state, const std::filesystem::path& path, WallTime now);

}  // namespace pellora::supervisor
