// The supervision loop: watches the core and the optional children, restarts a child that ended
// after its back-off, gives it up once its failures within the window reach the limit, looks at the
// request files, and ends the run on the stop flag.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "children/child_config.h"
#include "children/child_process.h"
#include "children/core_ready_file.h"
#include "clocks.h"
#include "pellora/platform/instance_lock.h"
#include "pellora/platform/stop_signals.h"
#include "runtime_state.h"
#include "splash/progress.h"

namespace pellora::supervisor {

inline constexpr std::chrono::milliseconds kPassInterval{500};
inline constexpr std::chrono::milliseconds kBackoffStep{100};
// How long a restart request waits for the start-up window to close (it holds its last step for well
// under a second).
inline constexpr std::chrono::milliseconds kStartupWindowEndWait{10000};

struct ChildSlots {
  ChildRecord core;
  std::optional<ChildRecord> agent, vision, ui;  // empty when not configured
};

// Which file stands at a request's name: a new file is known even when it bears the old one's time.
struct RequestFileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t modified_seconds = 0;
  std::int64_t modified_nanoseconds = 0;
  bool operator==(const RequestFileId&) const = default;
};

// Everything the loop (and the request handlers) work on; owned by the main thread.
struct Supervision {
  ChildLaunch launch;
  SupervisorConfig config;
  RuntimeState state;
  ChildSlots children;
  std::optional<CoreReady> core_endpoints;  // of the last successful core start
  platform::ShutdownFlag shutdown_flag;
  std::optional<platform::InstanceLock>* lock = nullptr;  // released when the run ends normally
  const ProgressSender* progress = nullptr;
  // How long a restart request waits for the start-up window's thread to end; tests shorten it.
  std::chrono::milliseconds startup_window_end_wait = kStartupWindowEndWait;
  // Set by a restart request that failed after it had stopped the children and before its core was
  // ready: the next pass takes the core up as after a crash.
  bool core_failed_in_restart = false;
  // Removes a request file once it has been carried out; a failure is ignored. Tests replace it.
  std::function<void(const std::filesystem::path&)> remove_request;
  // A restart request that was carried out but could not be removed: it is not carried out again
  // while the same file (device and inode) stands there with the same modification time.
  std::optional<RequestFileId> kept_restart_request;
  Clocks clocks;
  // The wait at the end of a pass: up to the interval, ending early when one of the descriptors
  // (the running children's exit notifiers) becomes readable. Tests replace it.
  std::function<void(std::chrono::milliseconds, std::span<const int>)> wait_for_exit;
};

// Builds the records: the core's always, agent, vision and ui only when configured.
ChildSlots make_child_slots(const SupervisorConfig& config);

// The back-off of a restart, in seconds: 1, 1, 2, 5, 10 for restart counts 0 to 4, then the cap
// (the maximum back-off, or 1 when that is 0); never more than the cap.
std::uint64_t backoff_seconds(std::uint32_t restart_count, std::uint64_t max_backoff_seconds);

// Keeps the instants no older than the failure window, in order.
void prune_failures(std::vector<MonoTime>& failures, MonoTime now, const RestartPolicy& policy);

// Failure bookkeeping: (for an exit, lastExitCode =) the code, a failure instant at `now`, pruning,
// restartCount + 1 (saturating). Returns the new restart count.
std::uint32_t record_child_exit(ChildRecord& record, int exit_code, const RestartPolicy& policy, MonoTime now);
std::uint32_t record_child_failure(ChildRecord& record, const RestartPolicy& policy, MonoTime now);

// Waits the back-off for `restart_count` in 100 ms steps; returns early once `flag` is set.
void wait_restart_backoff(std::uint32_t restart_count, std::uint64_t max_backoff_seconds,
                          const platform::ShutdownFlag& flag, const Clocks& clocks);

// Starts agent, vision and ui (those configured) with the core endpoints; a start that fails makes
// that child DEGRADED ("{name} start failed: {err}" on standard error). Fails on a runtime.json write.
Status start_optional_children(Supervision& s);

// Stops agent, vision and ui (those configured): STOPPING, stop, STOPPED, each written.
Status stop_optional_children(Supervision& s);

// One pass for one optional child slot: an exit is recorded, then RESTARTING (back-off, restart,
// READY) or FAILED. A failed restart is returned (it ends the run).
Status supervise_optional_child(Supervision& s, std::optional<ChildRecord>& slot);

// Step 2 of a pass: handles an exit of the core (restart after its back-off, or FAILED), and a core
// that a failed restart request left behind: one that runs without being ready is UNHEALTHY and
// watched, one that does not run is handled as if it had exited.
Status supervise_core(Supervision& s);

// The stop path: all four services STOPPING (written), then ui, vision, agent and the core stopped.
Status stop_all_children(Supervision& s);

// One whole pass without its final wait. Returns an exit code when the run ends.
Result<std::optional<int>> supervision_pass(Supervision& s);

// Runs passes until the run ends; returns its exit code (0 after a stop or an accepted request).
Result<int> run_supervision_loop(Supervision& s);

// The default wait_for_exit: poll(2) on the descriptors, or a plain sleep when there are none.
void wait_for_exit_or_timeout(std::chrono::milliseconds timeout, std::span<const int> fds);

}  // namespace pellora::supervisor
