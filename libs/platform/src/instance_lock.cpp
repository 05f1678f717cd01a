#include "pellora/platform/instance_lock.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>

#include "pellora/common/sha256.h"
#include "pellora/common/utf8.h"

namespace pellora::platform {
namespace fs = std::filesystem;
using common::UniqueFd;

std::string instance_lock_name(const fs::path& runtime_dir) {
  // Linux paths are case-sensitive: two spellings that differ in case are two folders, so the key is
  // not lower-cased here.
  std::string key;
  if (char* real = ::realpath(runtime_dir.c_str(), nullptr)) {
    key = real;
    ::free(real);
  } else {
    key = runtime_dir.string();
  }
  return "PelloraLauncher-" + common::sha256_hex(common::utf8_lossy(key));
}

common::Result<std::optional<InstanceLock>> acquire_instance_lock(const fs::path& runtime_dir,
                                                                   const fs::path& lock_path) {
  std::string name = instance_lock_name(runtime_dir);
  UniqueFd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!sock) return common::fail(common::Error::from_errno(errno));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Abstract namespace: a leading NUL byte, no file on disk, gone when the socket closes.
  std::memcpy(addr.sun_path + 1, name.data(), std::min(name.size(), sizeof(addr.sun_path) - 2));
  socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  if (::bind(sock.get(), reinterpret_cast<sockaddr*>(&addr), len) != 0) {
    if (errno == EADDRINUSE) return std::optional<InstanceLock>{};
    return common::fail(common::Error::from_errno(errno));
  }
  UniqueFd file(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (!file) {
    return common::fail(common::Error::io(fmt::format("{}: {}", lock_path.string(),
                                                      common::Error::from_errno(errno).text)));
  }
  if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::optional<InstanceLock>{};
    return common::fail(common::Error::from_errno(errno));
  }
  return std::optional<InstanceLock>{InstanceLock(std::move(sock), std::move(file))};
}

}  // namespace pellora::platform
