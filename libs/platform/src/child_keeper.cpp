/*
 * Runs a small forked helper process, the keeper, that kills the parent's child process groups
 * once the parent is gone. The parent sends add and remove messages over a socket pair and waits
 * for a one-byte answer to each, while the keeper holds its own table of groups. When the channel
 * ends, because the parent closed it or died, the keeper kills the groups still listed, sweeps
 * /proc for processes carrying the environment marker, and exits. The parent's groups_ mirrors
 * that table, so that ended groups can be found and taken out.
 */
#include "pellora/platform/child_keeper.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "pellora/platform/process.h"

namespace pellora::platform {
namespace {

using common::Error;
using common::UniqueFd;

// Values start at 1, so a zeroed Message matches neither operation.
enum Op : std::int32_t { kAdd = 1, kRemove = 2 };
struct Message {
  std::int32_t op;
  std::int32_t pgid;
};

// ---- The keeper process. Forked from a threaded program: async-signal-safe calls only, no heap. ----

pid_t g_groups[ChildKeeper::kMaxGroups];
int g_group_count = 0;
// Holds one process's environment at a time; only the first 262144 bytes of it are searched.
char g_environ_buf[256 * 1024];

// The keeper inherits the parent's end of the channel as well. That copy has to be closed, because
// recv would never report the end of the channel while the keeper itself held the other side open.
void keeper_close_other_fds(int keep) {
  int devnull = ::open("/dev/null", O_RDWR);
  if (devnull >= 0) {
    ::dup2(devnull, 0);
    ::dup2(devnull, 1);
    ::dup2(devnull, 2);
  }
#ifdef SYS_close_range
  // Closes the ranges on both sides of `keep`: with keep 7 that is 3 to 6, then 8 upwards. With
  // keep 3 the lower range would be empty, so it is skipped.
  if (keep > 3) ::syscall(SYS_close_range, 3u, static_cast<unsigned>(keep - 1), 0u);
  ::syscall(SYS_close_range, static_cast<unsigned>(keep + 1), ~0u, 0u);
#else
  for (int fd = 3; fd < 65536; ++fd)
    if (fd != keep) ::close(fd);
#endif
}

bool keeper_add(pid_t pgid) {
  if (pgid <= 1) return false;  // kill(-1) would reach every process
  // Adding a listed group again succeeds without a second slot, so one removal is always enough.
  for (int i = 0; i < g_group_count; ++i)
    if (g_groups[i] == pgid) return true;
  if (g_group_count == ChildKeeper::kMaxGroups) return false;
  g_groups[g_group_count++] = pgid;
  return true;
}

void keeper_remove(pid_t pgid) {
  for (int i = 0; i < g_group_count; ++i) {
    if (g_groups[i] == pgid) {
      // The last entry fills the gap, as order does not matter: removing 5 from 5, 8, 9 leaves 9,
      // 8.
      g_groups[i] = g_groups[--g_group_count];
      return;
    }
  }
}

// Whether /proc/<pid>/environ holds `marker` as one whole entry.
bool environ_has(const char* pid_name, const char* marker, size_t marker_len) {
  char path[64] = "/proc/";
  size_t len = 6;
  // Stopping at 40 keeps the path within its 64 bytes: 40, plus 8 for the tail, plus the
  // terminator is 49.
  for (const char* p = pid_name; *p && len < 40; ++p) path[len++] = *p;
  const char* tail = "/environ";
  for (const char* p = tail; *p; ++p) path[len++] = *p;
  path[len] = 0;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  // A process that has ended meanwhile or may not be read counts as not carrying the marker.
  if (fd < 0) return false;
  size_t total = 0;
  for (;;) {
    ssize_t n = ::read(fd, g_environ_buf + total, sizeof g_environ_buf - total);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += static_cast<size_t>(n);
    if (total == sizeof g_environ_buf) break;
  }
  ::close(fd);
  size_t start = 0;
  // Runs one step past the data, so that a last entry without a terminating NUL is compared too.
  for (size_t i = 0; i <= total; ++i) {
    if (i == total || g_environ_buf[i] == 0) {
      // Comparing the length first keeps a marker "A=1" from matching an entry "A=10".
      if (i - start == marker_len && std::memcmp(g_environ_buf + start, marker, marker_len) == 0) return true;
      start = i + 1;
    }
  }
  return false;
}

// Kills every process that carries the marker; returns how many it signalled.
int keeper_sweep(const char* marker, size_t marker_len) {
  int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return 0;
  const pid_t self = ::getpid();
  int killed = 0;
  alignas(8) char buf[8192];
  for (;;) {
    // Called directly because opendir would allocate. One call fills the buffer with several
    // records of different length, and d_reclen leads from one to the next.
    long n = ::syscall(SYS_getdents64, proc, buf, sizeof buf);
    if (n <= 0) break;
    for (long off = 0; off < n;) {
      auto* entry = reinterpret_cast<struct dirent64*>(buf + off);
      off += entry->d_reclen;
      const char* name = entry->d_name;
      pid_t pid = 0;
      bool numeric = *name != 0;
      for (const char* p = name; *p; ++p) {
        if (*p < '0' || *p > '9') {
          numeric = false;
          break;
        }
        pid = pid * 10 + (*p - '0');
      }
      // Passes over entries that are not processes, pid 1, and the keeper, which has to live to
      // finish the sweep.
      if (!numeric || pid <= 1 || pid == self) continue;
      if (environ_has(name, marker, marker_len) && ::kill(pid, SIGKILL) == 0) ++killed;
    }
  }
  ::close(proc);
  return killed;
}

[[noreturn]] void keeper_main(int channel, const char* marker, size_t marker_len) {
  ::setsid();
  ::prctl(PR_SET_NAME, "pellora-keeper");
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  // A termination signal that also reaches the keeper must not end it before it has dealt with the
  // groups.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2}) ::sigaction(sig, &ignore, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  keeper_close_other_fds(channel);

  for (;;) {
    Message m{};
    ssize_t n = ::recv(channel, &m, sizeof m, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the supervisor is gone
    char ok = 0;
    // The socket type keeps message boundaries, so another length means a malformed message, not
    // half of one. It is answered with 0.
    if (n == sizeof m && m.op == kAdd) {
      ok = keeper_add(m.pgid) ? 1 : 0;
    } else if (n == sizeof m && m.op == kRemove) {
      keeper_remove(m.pgid);
      ok = 1;
    }
    ::send(channel, &ok, 1, MSG_NOSIGNAL);
  }
  // A negative pid addresses the whole group. keeper_add refuses ids of 1 and below, so this can
  // never turn into kill(-1).
  for (int i = 0; i < g_group_count; ++i) ::kill(-g_groups[i], SIGKILL);
  // An empty marker must not reach the sweep: environ_has would find it after the final NUL of an
  // environment and so match unrelated processes.
  if (marker_len > 0) {
    // A killed process can still have forked a moment before; go round until nothing is left.
    for (int round = 0; round < 5 && keeper_sweep(marker, marker_len) > 0; ++round) {
    }
  }
  ::_exit(0);
}

}  // namespace

common::Result<ChildKeeper> ChildKeeper::start(const std::string& env_marker) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) return common::fail(Error::from_errno(errno));
  UniqueFd ours(fds[0]), theirs(fds[1]);
  pid_t pid = ::fork();
  if (pid < 0) return common::fail(Error::from_errno(errno));
  // The child works on its own copy of memory after the fork, so the marker pointer stays valid
  // there whatever the parent does with the string.
  if (pid == 0) keeper_main(theirs.get(), env_marker.c_str(), env_marker.size());
  return ChildKeeper(std::move(ours), pid);
}

ChildKeeper::ChildKeeper(ChildKeeper&& o) noexcept
    : channel_(std::move(o.channel_)), keeper_pid_(std::exchange(o.keeper_pid_, -1)), groups_(std::move(o.groups_)) {}

ChildKeeper& ChildKeeper::operator=(ChildKeeper&& o) noexcept {
  if (this != &o) {
    // The keeper being replaced finishes first, which kills the groups it still has listed.
    shut_down();
    channel_ = std::move(o.channel_);
    keeper_pid_ = std::exchange(o.keeper_pid_, -1);
    groups_ = std::move(o.groups_);
  }
  return *this;
}

ChildKeeper::~ChildKeeper() { shut_down(); }

// Closing the channel has to come before the wait, since that is what makes the keeper finish; the
// other way round waitpid would block for good. Groups still listed are killed by the time this
// returns. A second call finds nothing left to do.
void ChildKeeper::shut_down() {
  channel_.reset();
  if (keeper_pid_ > 0) {
    int status = 0;
    while (::waitpid(keeper_pid_, &status, 0) < 0 && errno == EINTR) {
    }
    keeper_pid_ = -1;
  }
  groups_.clear();
}

common::Status ChildKeeper::request(int op, pid_t pgid) {
  if (!channel_) return common::fail(Error::io("the child keeper is not running"));
  Message m{op, pgid};
  ssize_t n;
  // With MSG_NOSIGNAL a keeper that has died gives an EPIPE error here instead of a SIGPIPE that
  // could end the program.
  do n = ::send(channel_.get(), &m, sizeof m, MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  if (n < 0) return common::fail(Error::from_errno(errno));
  char ok = 0;
  do n = ::recv(channel_.get(), &ok, 1, 0);
  while (n < 0 && errno == EINTR);
  if (n < 0) return common::fail(Error::from_errno(errno));
  if (n == 0) return common::fail(Error::from_errno(EPIPE));
  // add_group has already turned away the ids that the keeper refuses, so a 0 in answer to an add
  // means a full table.
  if (ok != 1) return common::fail(Error::io("the child keeper has no room for another process group"));
  return {};
}

common::Status ChildKeeper::add_group(pid_t pgid) {
  if (pgid <= 1) return common::fail(Error::io(fmt::format("not a process group of a child: {}", pgid)));
  if (auto s = request(kAdd, pgid); !s) return s;
  if (std::find(groups_.begin(), groups_.end(), pgid) == groups_.end()) groups_.push_back(pgid);
  return {};
}

common::Status ChildKeeper::remove_group(pid_t pgid) {
  if (auto s = request(kRemove, pgid); !s) return s;
  std::erase(groups_, pgid);
  return {};
}

void ChildKeeper::forget_empty_groups(std::span<const pid_t> running) {
  // Collected first, because remove_group erases from groups_ and would upset a loop over it.
  // Ended groups should not stay listed: the system may give the number out again, and the keeper
  // would then kill a stranger.
  std::vector<pid_t> empty;
  for (pid_t g : groups_) {
    if (std::find(running.begin(), running.end(), g) != running.end()) continue;
    if (!process_group_alive(g)) empty.push_back(g);
  }
  // A failed removal leaves the group in groups_, so a later call tries it again.
  for (pid_t g : empty) (void)remove_group(g);
}

}  // namespace pellora::platform
