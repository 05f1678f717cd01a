// One supervisor per runtime folder: a named lock (an abstract Unix socket named from the folder)
// plus an exclusive flock on the folder's "supervisor.lock". Both die with the process, kill -9 included.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "pellora/common/error.h"
#include "pellora/common/unique_fd.h"

namespace pellora::platform {

class InstanceLock {
 public:
  InstanceLock(common::UniqueFd named, common::UniqueFd file) : named_(std::move(named)), file_(std::move(file)) {}
  InstanceLock(InstanceLock&&) = default;
  InstanceLock& operator=(InstanceLock&&) = default;
  // Releases the named lock, then the file lock.
  ~InstanceLock() { release(); }
  void release() {
    named_.reset();
    file_.reset();
  }

 private:
  common::UniqueFd named_;
  common::UniqueFd file_;
};

// The named lock's name: "PelloraLauncher-" + sha256_hex of the runtime folder's canonical path (the
// folder as configured when it cannot be canonicalised).
std::string instance_lock_name(const std::filesystem::path& runtime_dir);

// The lock when this is the only instance, nullopt when another instance holds either lock, or an
// Io error (socket or lock-file failure).
common::Result<std::optional<InstanceLock>> acquire_instance_lock(const std::filesystem::path& runtime_dir,
                                                                   const std::filesystem::path& lock_path);

}  // namespace pellora::platform
