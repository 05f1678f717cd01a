/*
 * Runs passes over one shared Supervision: the stop flag first, then the core, the requests and
 * the optional children, and at last a wait that a child's exit can cut short. An exit becomes a
 * failure entry, then a written status, a back-off and a new spawn, unless the limit is reached.
 * The optional children are started with the core's endpoints, so a core restart stops them first
 * and starts them again afterwards. A returned error ends the run, as does an exit code.
 */
#include "children/supervision_loop.h"

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "children/core_start.h"
#include "requests/request_handlers.h"

namespace pellora::supervisor {

ChildSlots make_child_slots(const SupervisorConfig& config) {
  ChildSlots slots{make_child_record(config.core), std::nullopt, std::nullopt, std::nullopt};
  if (config.agent) slots.agent = make_child_record(*config.agent);
  if (config.vision) slots.vision = make_child_record(*config.vision);
  if (config.ui) slots.ui = make_child_record(*config.ui);
  return slots;
}

// With a maximum of 3 the counts 0 to 5 give 1, 1, 2, 3, 3, 3; with 60 count 4 gives 10 and count
// 5 gives 60. The failure is recorded before the wait, so a first failure from count 0 already
// uses the entry for 1.
std::uint64_t backoff_seconds(std::uint32_t restart_count, std::uint64_t max_backoff_seconds) {
  static constexpr std::uint64_t kBase[] = {1, 1, 2, 5, 10};
  const std::uint64_t cap = max_backoff_seconds == 0 ? 1 : max_backoff_seconds;
  const std::uint64_t base = restart_count < std::size(kBase) ? kBase[restart_count] : cap;
  return std::min(base, cap);
}

void prune_failures(std::vector<MonoTime>& failures, MonoTime now, const RestartPolicy& policy) {
  const auto window = saturating_seconds(policy.window_seconds);
  // The comparison is strict: with a window of 60 s a failure exactly 60 s old still counts.
  std::erase_if(failures, [&](MonoTime t) { return now - t > window; });
}

// Keeps two measures apart: the list of instants shrinks with the window and decides when to give
// up, while the count only rises here and picks the back-off. Wrapping the count to 0 would bring
// back the shortest wait, hence the saturation.
std::uint32_t record_child_failure(ChildRecord& record, const RestartPolicy& policy, MonoTime now) {
  record.failures.push_back(now);
  prune_failures(record.failures, now, policy);
  if (record.restart_count < std::numeric_limits<std::uint32_t>::max()) ++record.restart_count;
  return record.restart_count;
}

std::uint32_t record_child_exit(ChildRecord& record, int exit_code, const RestartPolicy& policy, MonoTime now) {
  record.last_exit_code = exit_code;
  return record_child_failure(record, policy, now);
}

void wait_restart_backoff(std::uint32_t restart_count, std::uint64_t max_backoff_seconds,
                          const platform::ShutdownFlag& flag, const Clocks& clocks) {
  const MonoTime deadline = clocks.mono() + saturating_seconds(backoff_seconds(restart_count, max_backoff_seconds));
  for (;;) {
    if (clocks.mono() >= deadline) return;
    // Both ways out look alike to the caller, so callers test the flag again before they start
    // anything.
    if (flag && flag->load()) return;
    clocks.sleep(kBackoffStep);
  }
}

namespace {

// One row per optional child. The member pointer lets the same table drive starting, stopping and
// supervising, in table order; the percentages are reported before the spawn and after the status
// write.
struct OptionalChild {
  std::optional<ChildRecord> ChildSlots::*slot;
  std::string_view display_name;
  std::uint32_t percent_before;
  std::uint32_t percent_after;
};

constexpr OptionalChild kOptionalChildren[] = {
    {&ChildSlots::agent, "Agent", 68, 72},
    {&ChildSlots::vision, "Vision", 76, 80},
    {&ChildSlots::ui, "Kioskfenster", 88, 92},
};

// The state is updated first, because runtime.json is written from the whole state and not from
// the record.
Status write_status(Supervision& s, const ChildRecord& record, ServiceState status) {
  set_service_status(s.state, record.name, service_snapshot(record, status));
  return write_runtime_json(s.state, s.launch.paths.runtime_json_path, s.clocks.wall());
}

// Does nothing without a sender, so start_optional_children can also serve restarts that have no
// progress display.
void progress(const Supervision& s, std::string text, std::uint32_t percent) {
  if (s.progress) bootstrap_progress_owned(*s.progress, std::move(text), percent);
}

// The records that hold a running child.
std::vector<const ChildRecord*> running_records(const Supervision& s) {
  // The pointers lead into s.children and hold only as long as its slots are not reset.
  std::vector<const ChildRecord*> out;
  for (const ChildRecord* r :
       {&s.children.core, s.children.agent ? &*s.children.agent : nullptr,
        s.children.vision ? &*s.children.vision : nullptr, s.children.ui ? &*s.children.ui : nullptr}) {
    if (r && r->child) out.push_back(r);
  }
  return out;
}

void release_lock(Supervision& s) {
  if (s.lock && *s.lock) (*s.lock)->release();
}

}  // namespace

Status start_optional_children(Supervision& s) {
  for (const auto& c : kOptionalChildren) {
    auto& slot = s.children.*c.slot;
    if (!slot) continue;
    progress(s, fmt::format("{} wird gestartet", c.display_name), c.percent_before);
    ServiceState status = ServiceState::Ready;
    // A failed start is counted and shown as DEGRADED, but the remaining children still get their
    // turn; only a failed status write ends the loop.
    if (auto started = spawn_child(*slot, s.launch, s.core_endpoints); !started) {
      std::fprintf(stderr, "%s start failed: %s\n", slot->name.c_str(), started.error().text.c_str());
      record_child_failure(*slot, s.config.restart, s.clocks.mono());
      status = ServiceState::Degraded;
    }
    if (auto w = write_status(s, *slot, status); !w) return w;
    progress(s, fmt::format("{} Status wird geschrieben", c.display_name), c.percent_after);
  }
  return {};
}

Status stop_optional_children(Supervision& s) {
  for (const auto& c : kOptionalChildren) {
    auto& slot = s.children.*c.slot;
    if (!slot) continue;
    // Written ahead of the stop, so that runtime.json shows STOPPING while the stop is under way.
    if (auto w = write_status(s, *slot, ServiceState::Stopping); !w) return w;
    stop_child(*slot, s.launch.stop_grace);
    if (auto w = write_status(s, *slot, ServiceState::Stopped); !w) return w;
  }
  return {};
}

Status supervise_optional_child(Supervision& s, std::optional<ChildRecord>& slot) {
  if (!slot) return {};
  // Three outcomes: an error, an empty optional when there is no exit to handle, or the exit code.
  auto exited = poll_child_exit(*slot);
  if (!exited) return fail(exited.error());
  if (!*exited) return {};
  record_child_exit(*slot, **exited, s.config.restart, s.clocks.mono());
  // The exit just recorded is included: with max_failures 3 and two earlier failures in the
  // window, this one makes three and the child is not started again.
  const bool give_up = slot->failures.size() >= s.config.restart.max_failures;
  if (auto w = write_status(s, *slot, give_up ? ServiceState::Failed : ServiceState::Restarting); !w) return w;
  if (give_up) return {};
  // Blocks the whole pass; the core, the requests and the other children are not looked at until
  // it returns.
  wait_restart_backoff(slot->restart_count, s.config.restart.max_backoff_seconds, s.shutdown_flag, s.clocks);
  // Success is returned so that the next pass meets the flag at its start and takes the stop path.
  if (s.shutdown_flag && s.shutdown_flag->load()) return {};
  if (auto started = spawn_child(*slot, s.launch, s.core_endpoints); !started) return started;
  return write_status(s, *slot, ServiceState::Ready);
}

Status supervise_core(Supervision& s) {
  ChildRecord& core = s.children.core;
  // The exchange clears the mark, so one failed request is handled once. This branch records the
  // failure itself and skips the exit poll, which keeps it from being counted twice.
  if (std::exchange(s.core_failed_in_restart, false)) {
    // The restart stopped the optional children and left their records at STOPPING.
    record_child_failure(core, s.config.restart, s.clocks.mono());
    // A core that still runs must not be started a second time; later passes watch it for its
    // exit.
    if (core.child) {
      if (auto w = write_status(s, core, ServiceState::Unhealthy); !w) return w;
      return stop_optional_children(s);
    }
  } else {
    auto exited = poll_child_exit(core);
    if (!exited) return fail(exited.error());
    if (!*exited) return {};
    record_child_exit(core, **exited, s.config.restart, s.clocks.mono());
  }
  if (auto w = write_status(s, core, ServiceState::Restarting); !w) return w;
  // Done before the limit is tested, so the optional children are stopped even when the core is
  // given up.
  if (auto st = stop_optional_children(s); !st) return st;
  if (core.failures.size() >= s.config.restart.max_failures) return write_status(s, core, ServiceState::Failed);

  wait_restart_backoff(core.restart_count, s.config.restart.max_backoff_seconds, s.shutdown_flag, s.clocks);
  if (s.shutdown_flag && s.shutdown_flag->load()) return {};
  auto ready = start_core_and_wait(core, s.launch, s.state, s.config.core_startup_timeout_seconds, s.clocks);
  // Unlike an optional child's failed restart, this does not end the run. The exit and the failed
  // start count separately: with max_failures 3, one crash plus one failed restart leaves a single
  // failure before the limit, if all fall within the window.
  if (!ready) {
    record_child_failure(core, s.config.restart, s.clocks.mono());
    if (auto w = write_status(s, core, ServiceState::Unhealthy); !w) return w;
    std::fprintf(stderr, "core restart failed: %s\n", ready.error().text.c_str());
    return {};
  }
  // Has to be replaced before the optional children start, since they are spawned with these
  // endpoints and the new core may have announced others.
  s.core_endpoints = std::move(*ready);
  return start_optional_children(s);
}

// Goes in the reverse of the start order, so the core is stopped after the children that were
// given its endpoints. The state is written once, up front; no STOPPED follows.
Status stop_all_children(Supervision& s) {
  mark_all_stopping(s.state);
  if (auto w = write_runtime_json(s.state, s.launch.paths.runtime_json_path, s.clocks.wall()); !w) return w;
  for (auto* slot : {&s.children.ui, &s.children.vision, &s.children.agent}) {
    if (*slot) stop_child(**slot, s.launch.stop_grace);
  }
  stop_child(s.children.core, s.launch.stop_grace);
  return {};
}

Result<std::optional<int>> supervision_pass(Supervision& s) {
  // 1. The stop flag.
  if (s.shutdown_flag && s.shutdown_flag->load()) {
    // The children are stopped before the lock is released, so the lock is held for as long as
    // they are being shut down.
    if (auto st = stop_all_children(s); !st) return fail(st.error());
    release_lock(s);
    return std::optional<int>{0};
  }
  // 2. The core.
  if (auto st = supervise_core(s); !st) return fail(st.error());
  // 3 to 5. The restart, shutdown and apply-update requests.
  auto decision = handle_requests(s);
  if (!decision) return fail(decision.error());
  // No child is stopped on this path; only the lock is released here.
  if (*decision == LoopDecision::ExitSuccess) {
    release_lock(s);
    return std::optional<int>{0};
  }
  // 6. The optional children.
  for (const auto& c : kOptionalChildren) {
    if (auto st = supervise_optional_child(s, s.children.*c.slot); !st) return fail(st.error());
  }
  // Groups whose processes are all gone are forgotten, so a recycled id is never killed later.
  if (s.launch.keeper) {
    // Collected after the optional children were handled, so the list includes those respawned in
    // this pass.
    std::vector<pid_t> running;
    for (const ChildRecord* r : running_records(s)) running.push_back(r->child->pid);
    s.launch.keeper->forget_empty_groups(running);
  }
  return std::optional<int>{};
}

Result<int> run_supervision_loop(Supervision& s) {
  for (;;) {
    auto ended = supervision_pass(s);
    if (!ended) return fail(ended.error());
    if (*ended) return **ended;
    // 7. The wait, cut short when a child ends so that its exit is handled at once.
    std::vector<int> fds;
    // A child without a notifier adds no descriptor; its exit is found by the next pass, once the
    // interval is over.
    for (const ChildRecord* r : running_records(s)) {
      if (r->child->exit_notifier) fds.push_back(r->child->exit_notifier.get());
    }
    if (s.wait_for_exit) s.wait_for_exit(kPassInterval, fds);
    else wait_for_exit_or_timeout(kPassInterval, fds);
  }
}

void wait_for_exit_or_timeout(std::chrono::milliseconds timeout, std::span<const int> fds) {
  if (fds.empty()) {
    std::this_thread::sleep_for(timeout);
    return;
  }
  // The result of poll is not used: a timeout, an exit or an interrupting signal each simply lead
  // to the next pass, which checks the children itself.
  std::vector<pollfd> polls;
  for (int fd : fds) polls.push_back(pollfd{fd, POLLIN, 0});
  ::poll(polls.data(), polls.size(), static_cast<int>(timeout.count()));
}

}  // namespace pellora::supervisor
