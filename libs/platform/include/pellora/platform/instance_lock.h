// One supervisor per runtime folder: an exclusive flock on the folder's "supervisor.lock". The lock
// file is readable by its owner only, so no other user can open it to take the lock first; the lock
// dies with the process, kill -9 included.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>

#include "pellora/common/error.h"
#include "pellora/common/unique_fd.h"

namespace pellora::platform {

class InstanceLock {
 public:
  explicit InstanceLock(common::UniqueFd file) : file_(std::move(file)) {}
  InstanceLock(InstanceLock&&) = default;
  InstanceLock& operator=(InstanceLock&&) = default;
  ~InstanceLock() { release(); }
  // Closes the lock file, which drops the lock.
  void release() { file_.reset(); }

 private:
  common::UniqueFd file_;
};

// The lock when this is the only instance; nullopt when a process of this user already holds it.
// Io error naming the file when it cannot be opened or locked, or when a process of another user
// holds the lock (that is no instance of ours, and waiting would not help).
common::Result<std::optional<InstanceLock>> acquire_instance_lock(const std::filesystem::path& lock_path);

// The process holding an flock on the file open as `fd`, and its effective user id, as the kernel's
// lock table lists them; nullopt when the table shows none.
struct LockHolder {
  pid_t pid = 0;
  uid_t uid = 0;
};
std::optional<LockHolder> flock_holder(int fd);

}  // namespace pellora::platform
