/*
 * Makes one process per key the primary and lets later ones pass it a message. A lock file decides
 * the role, and a Unix stream socket beside it carries one line to the primary and an "ok" back.
 * After acquire, a secondary calls hand_over while the primary calls accept_hand_over when its
 * listener is ready. The lock lasts as long as its descriptor, so the primary must keep the object
 * for as long as it wants the role.
 */
#include "pellora/kiosk/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "pellora/common/env.h"

namespace pellora::kiosk {

namespace fs = std::filesystem;
using common::Error;
using common::fail;
using common::UniqueFd;

namespace {

constexpr std::size_t kMaxMessage = std::size_t{64} * 1024;

Error path_error(const fs::path& path, int err) {
  return Error::io(fmt::format("{}: {}", path.string(), Error::from_errno(err).text));
}

common::Result<sockaddr_un> socket_address(const fs::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string s = path.string();
  // The path needs room for its closing zero byte: with the 108 bytes Linux gives, 107 characters
  // still fit.
  if (s.size() >= sizeof(addr.sun_path)) {
    return fail(Error::message(fmt::format("socket path too long: {}", s)));
  }
  std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
  return addr;
}

// Waits until `fd` is ready for `events` or the deadline passes.
bool wait_for(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    // Worked out anew in each round, so interrupting signals cannot stretch the wait. Less than
    // one millisecond rounds down to 0 and counts as passed.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, events, 0};
    int rc = ::poll(&p, 1, static_cast<int>(left.count()));
    // A hang-up or an error on the descriptor also counts as ready; the read that follows reports
    // it.
    if (rc > 0) return true;
    if (rc < 0 && errno != EINTR) return false;
  }
}

// Reads up to a line feed, the end of the stream, or kMaxMessage bytes, before the deadline.
common::Result<std::string> read_line(int fd, std::chrono::steady_clock::time_point deadline) {
  std::string line;
  char buf[4096];
  // Tested before each read, so a text can pass the limit by up to 4095 bytes.
  while (line.size() < kMaxMessage) {
    if (!wait_for(fd, POLLIN, deadline)) return fail(Error::message("no answer in time"));
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(Error::from_errno(errno));
    // If the peer closes without a line feed, what has arrived so far is returned, possibly an
    // empty text.
    if (n == 0) break;
    line.append(buf, static_cast<std::size_t>(n));
    if (auto nl = line.find('\n'); nl != std::string::npos) {
      // Bytes after the first line feed are dropped, so a connection carries one message.
      line.resize(nl);
      return line;
    }
  }
  return line;
}

common::Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // With MSG_NOSIGNAL a closed peer gives an error here instead of a SIGPIPE that would end the
    // process. send may take only part of the bytes, hence the loop.
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(Error::from_errno(errno));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

common::Result<fs::path> SingleInstance::default_dir() {
  if (auto xdg = common::env_raw("XDG_RUNTIME_DIR"); xdg && !xdg->empty()) {
    std::error_code ec;
    if (fs::is_directory(*xdg, ec)) return fs::path(*xdg);
  }
  fs::path dir = fmt::format("/tmp/pellora-kiosk-{}", ::getuid());
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail(path_error(dir, errno));
  struct stat st {};
  // lstat does not follow a symbolic link, so a link in place of the folder fails the directory
  // test below.
  if (::lstat(dir.c_str(), &st) != 0) return fail(path_error(dir, errno));
  // Any right for group or others is refused: 0700 & 0077 is 0, but 0755 & 0077 is 0055. This
  // matters when mkdir found an existing entry.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 0077) != 0) {
    return fail(Error::message(fmt::format("{}: not a private folder of this user", dir.string())));
  }
  return dir;
}

common::Result<SingleInstance> SingleInstance::acquire(const fs::path& dir, std::string_view key) {
  SingleInstance inst;
  const fs::path lock_path = dir / (std::string(key) + ".lock");
  inst.socket_path_ = dir / (std::string(key) + ".sock");
  // O_CLOEXEC keeps started programs from inheriting the descriptor; an inherited one would hold
  // the lock after this process ends.
  inst.lock_.reset(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!inst.lock_) return fail(path_error(lock_path, errno));
  // Does not wait: a lock held elsewhere is the normal sign of a running primary. The kernel drops
  // the lock when its holder ends, even by a crash, so the lock file itself can stay.
  if (::flock(inst.lock_.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      inst.lock_.reset();
      return inst;  // secondary
    }
    return fail(path_error(lock_path, errno));
  }
  auto addr = socket_address(inst.socket_path_);
  if (!addr) return fail(addr.error());
  // A socket file left by a shell that ended abnormally is stale: the lock proves nobody listens.
  ::unlink(inst.socket_path_.c_str());
  inst.listener_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!inst.listener_) return fail(Error::from_errno(errno));
  if (::bind(inst.listener_.get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0 ||
      ::listen(inst.listener_.get(), 8) != 0) {
    return fail(path_error(inst.socket_path_, errno));
  }
  // Set last, so the destructor removes the socket file only after listening has succeeded.
  inst.primary_ = true;
  return inst;
}

SingleInstance::~SingleInstance() {
  // A secondary must leave the file alone, as it belongs to the running primary. This body runs
  // before the members are destroyed, so the lock is still held and no new primary can have put
  // its own socket there.
  if (primary_ && listener_) ::unlink(socket_path_.c_str());
}

common::Status SingleInstance::hand_over(std::string_view message, std::chrono::milliseconds timeout) const {
  auto addr = socket_address(socket_path_);
  if (!addr) return fail(addr.error());
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The primary takes the lock a moment before it listens; retry a refused connection briefly.
  for (;;) {
    // Each attempt uses a fresh socket, closed at the end of the round.
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return fail(Error::from_errno(errno));
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) == 0) {
      // The receiver stops at the first line feed, so a message with one inside would arrive cut
      // short.
      std::string line(message);
      line += '\n';
      if (auto w = write_all(fd.get(), line); !w) return w;
      auto ack = read_line(fd.get(), deadline);
      if (!ack) return fail(ack.error());
      if (*ack != "ok") return fail(Error::message("the running shell did not acknowledge"));
      return {};
    }
    int err = errno;
    // No file yet (ENOENT) or a socket not yet listening (ECONNREFUSED) may pass; other errors end
    // the attempt at once. The deadline is checked after connecting, so even a zero timeout gets
    // one try.
    if ((err != ECONNREFUSED && err != ENOENT) || std::chrono::steady_clock::now() >= deadline) {
      return fail(path_error(socket_path_, err));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

common::Result<std::string> SingleInstance::accept_hand_over() const {
  UniqueFd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
  if (!fd) return fail(Error::from_errno(errno));
  ucred cred{};
  socklen_t len = sizeof cred;
  // The kernel supplies the peer's user id, so it does not rest on anything the peer sends.
  if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
    return fail(Error::message("hand-over from another user refused"));
  }
  // The limit keeps a silent peer from holding up the caller for more than about two seconds.
  auto line = read_line(fd.get(), std::chrono::steady_clock::now() + std::chrono::seconds(2));
  if (!line) return line;
  // Sent before the caller acts on the line, so "ok" confirms receipt and nothing more.
  if (auto w = write_all(fd.get(), "ok\n"); !w) return fail(w.error());
  return line;
}

}  // namespace pellora::kiosk
