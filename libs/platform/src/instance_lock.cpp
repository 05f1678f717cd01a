#include "pellora/platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

#include <fmt/format.h>

namespace pellora::platform {
namespace fs = std::filesystem;
using common::UniqueFd;

namespace {

common::Error file_error(const fs::path& path, int err) {
  return common::Error::io(fmt::format("{}: {}", path.string(), common::Error::from_errno(err).text));
}

// The effective user id of a running process, from /proc/<pid>/status.
std::optional<uid_t> effective_uid(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("Uid:")) continue;
    std::istringstream fields(line.substr(4));
    unsigned long real = 0, effective = 0;
    if (fields >> real >> effective) return static_cast<uid_t>(effective);
  }
  return std::nullopt;
}

}  // namespace

std::optional<LockHolder> flock_holder(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  // Lines look like "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiting request has "->"
  // after the number. The device is left out of the match: on layered file systems it can differ
  // from what fstat reports, while the inode number is the same.
  std::ifstream in("/proc/locks");
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid_text, id;
    if (!(fields >> number >> kind) || kind != "FLOCK") continue;
    if (!(fields >> mode >> access >> pid_text >> id)) continue;
    auto colon = id.rfind(':');
    if (colon == std::string::npos || id.substr(colon + 1) != std::to_string(st.st_ino)) continue;
    pid_t pid = static_cast<pid_t>(std::atol(pid_text.c_str()));
    if (pid <= 0) continue;
    auto uid = effective_uid(pid);
    if (!uid) continue;
    return LockHolder{pid, *uid};
  }
  return std::nullopt;
}

common::Result<std::optional<InstanceLock>> acquire_instance_lock(const fs::path& lock_path) {
  UniqueFd file(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!file) return common::fail(file_error(lock_path, errno));
  // Anyone who can open the file can lock it: a file made readable for others (as earlier versions
  // made it) is closed to them again.
  struct stat st {};
  if (::fstat(file.get(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0) {
    (void)::fchmod(file.get(), st.st_mode & 07700);
  }
  if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0) return std::optional<InstanceLock>{InstanceLock(std::move(file))};
  if (errno != EWOULDBLOCK) return common::fail(file_error(lock_path, errno));
  if (auto holder = flock_holder(file.get()); holder && holder->uid != ::geteuid()) {
    return common::fail(common::Error::io(fmt::format("{}: locked by process {} of another user (uid {})",
                                                      lock_path.string(), holder->pid, holder->uid)));
  }
  return std::optional<InstanceLock>{};
}

}  // namespace pellora::platform
