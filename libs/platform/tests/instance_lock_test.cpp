/*
 * Checks a lock file that lets one instance run per folder. acquire_instance_lock has three
 * outcomes that the tests keep apart: a held lock, an empty optional when another instance has it,
 * and an error when the lock cannot be judged or opened. Forked holders provide real competition
 * from other processes, and from another user when run as root.
 */
#include "pellora/platform/instance_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "pellora/common/sha256.h"

using namespace pellora::platform;
namespace fs = std::filesystem;

namespace {
// The pid and test name keep parallel runs apart; leftovers under the same name are removed first.
fs::path fresh_dir(const std::string& name) {
  fs::path d = fs::temp_directory_path() / ("pellora-lock-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

// A forked process that locks `file` (as user `uid` when given) and waits until it is killed.
class OtherHolder {
 public:
  // The constructor returns only after the child has reported through the pipe, so locked() is
  // settled and no sleep is needed.
  explicit OtherHolder(const fs::path& file, std::optional<uid_t> uid = std::nullopt) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      // The user changes before the file is opened, so both the open and the lock happen as that
      // user.
      if (uid && ::setresuid(*uid, *uid, *uid) != 0) _exit(1);
      int fd = ::open(file.c_str(), O_RDONLY);
      // LOCK_NB makes a taken lock answer '0' at once instead of leaving the parent waiting.
      char ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
      (void)!::write(ready[1], &ok, 1);
      ::pause();
      _exit(0);
    }
    char ok = 0;
    EXPECT_EQ(::read(ready[0], &ok, 1), 1);
    locked_ = ok == '1';
    ::close(ready[0]);
    ::close(ready[1]);
  }
  // The kernel drops the flock when the killed process's descriptor closes; waitpid makes sure
  // that has happened before the destructor returns.
  ~OtherHolder() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  bool locked() const { return locked_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool locked_ = false;
};
}  // namespace

TEST(InstanceLock, SecondAcquireIsRefusedUntilReleased) {
  auto dir = fresh_dir("second");
  auto first = acquire_instance_lock(dir / "supervisor.lock");
  // The outer test is for an error, the inner one for whether the lock was obtained.
  ASSERT_TRUE(first && first->has_value());
  // The same file reached another way is the same lock.
  auto again = acquire_instance_lock(dir / "." / "supervisor.lock");
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->has_value());
  first->value().release();
  auto third = acquire_instance_lock(dir / "supervisor.lock");
  ASSERT_TRUE(third);
  EXPECT_TRUE(third->has_value());
}

TEST(InstanceLock, FreeAgainAfterHolderIsKilled) {
  auto dir = fresh_dir("kill");
  fs::path file = dir / "supervisor.lock";
  {
    // The result is a temporary, so its lock is released at the end of this statement while the
    // file stays for the other process to open.
    ASSERT_TRUE(acquire_instance_lock(file));  // creates the file
    OtherHolder holder(file);
    ASSERT_TRUE(holder.locked());
    auto blocked = acquire_instance_lock(file);
    ASSERT_TRUE(blocked) << blocked.error().text;
    EXPECT_FALSE(blocked->has_value());
    // A separate descriptor that takes no lock, used only to ask who holds one.
    pellora::common::UniqueFd probe(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    auto found = flock_holder(probe.get());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->pid, holder.pid());
    EXPECT_EQ(found->uid, ::geteuid());
  }
  // The holder was killed at the end of the block, yet its file is still there: a leftover file
  // must not count as a running instance.
  auto after = acquire_instance_lock(file);
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->has_value());
}

TEST(InstanceLock, NobodyElseCanTakeTheLockFirst) {
  auto dir = fresh_dir("others");
  fs::path file = dir / "supervisor.lock";
  // A name computed from the folder and bound by anyone first no longer counts.
  int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(sock, 0);
  std::string name = "PelloraLauncher-" + pellora::common::sha256_hex(fs::canonical(dir).string());
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The leading zero byte puts the name in Linux's abstract socket namespace, which has no file.
  // The name is 16 + 64 = 80 bytes, which with that byte fits the 108 of sun_path.
  std::memcpy(addr.sun_path + 1, name.data(), name.size());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr),
                   static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())),
            0);
  {
    auto lock = acquire_instance_lock(file);
    ASSERT_TRUE(lock) << lock.error().text;
    EXPECT_TRUE(lock->has_value());
  }
  ::close(sock);

  // The file is for its owner alone, also when an older version left it readable for everyone.
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ::chmod(file.c_str(), 0644);
  // Acquiring an existing file must narrow its mode from 0644 back to 0600.
  ASSERT_TRUE(acquire_instance_lock(file));
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(InstanceLock, ALockHeldByAnotherUserIsAnErrorNotAnInstance) {
  // Both chown to another user and setresuid in the holder need root.
  if (::geteuid() != 0) GTEST_SKIP() << "needs to switch users";
  auto dir = fresh_dir("user");
  fs::path file = dir / "supervisor.lock";
  ::chmod(dir.c_str(), 0755);
  // Another user's file in the folder, which that user holds locked.
  { std::ofstream(file.string()); }
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  // Readable by others, so the file's mode is not what stands in the way.
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  OtherHolder holder(file, 65534);
  ASSERT_TRUE(holder.locked());
  auto r = acquire_instance_lock(file);
  // Unlike a lock held by the same user, this must not look like a second instance; the message
  // names the process and uid to help find it.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text,
            fmt::format("{}: locked by process {} of another user (uid 65534)", file.string(), holder.pid()));
}

TEST(InstanceLock, UnwritableLockFileIsAnError) {
  auto dir = fresh_dir("err");
  // The parent folder does not exist, so the file cannot be created, and the error must name the
  // path.
  auto r = acquire_instance_lock(dir / "missing" / "supervisor.lock");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().text.find("supervisor.lock"), std::string::npos);
}
