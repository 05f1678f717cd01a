// The keeper: a small process that kills every registered process group (and every process that
// carries this run's marker in its environment) as soon as the supervisor ends, however it ends:
// a normal return, the fatal path, or SIGKILL. It stands in for a kill-on-close job object.
//
// The keeper is forked early and holds one end of a socket pair; registrations travel over it and
// are acknowledged. When the other end closes (the supervisor is gone), the keeper kills and exits.
#pragma once

#include <sys/types.h>

#include <span>
#include <string>
#include <vector>

#include "pellora/common/error.h"
#include "pellora/common/unique_fd.h"

namespace pellora::platform {

class ChildKeeper {
 public:
  // Most groups the keeper holds at once; a registration beyond that fails.
  static constexpr int kMaxGroups = 1024;

  // Forks the keeper (in a session of its own, ignoring the stop signals). `env_marker` is one
  // environment entry such as "PELLORA_RUNTIME_INSTANCE_ID=<id>": at the end the keeper also kills
  // every process whose initial environment holds exactly that entry (descendants that left their
  // group); empty disables that sweep. Io error when the socket pair or the fork fails.
  static common::Result<ChildKeeper> start(const std::string& env_marker);

  ChildKeeper(ChildKeeper&&) noexcept;
  ChildKeeper& operator=(ChildKeeper&&) noexcept;
  ChildKeeper(const ChildKeeper&) = delete;
  ChildKeeper& operator=(const ChildKeeper&) = delete;
  // Closes the channel and waits until the keeper has killed what it holds and ended.
  ~ChildKeeper();

  // Registers a process group; succeeds only once the keeper has acknowledged it. Io error when the
  // keeper is gone or full.
  common::Status add_group(pid_t pgid);
  // Unregisters a group (the keeper will not touch it any more).
  common::Status remove_group(pid_t pgid);
  // Unregisters every group that no process belongs to any more, so that a recycled id is never hit.
  // Groups led by a process in `running` (children known to run) are not asked.
  void forget_empty_groups(std::span<const pid_t> running = {});

  const std::vector<pid_t>& groups() const { return groups_; }
  pid_t keeper_pid() const { return keeper_pid_; }

 private:
  ChildKeeper(common::UniqueFd channel, pid_t keeper_pid) : channel_(std::move(channel)), keeper_pid_(keeper_pid) {}
  common::Status request(int op, pid_t pgid);
  void shut_down();

  common::UniqueFd channel_;
  pid_t keeper_pid_ = -1;
  std::vector<pid_t> groups_;
};

}  // namespace pellora::platform
