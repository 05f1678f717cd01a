#include "pellora/platform/instance_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

using namespace pellora::platform;
namespace fs = std::filesystem;

namespace {
fs::path fresh_dir(const std::string& name) {
  fs::path d = fs::temp_directory_path() / ("pellora-lock-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}
}  // namespace

TEST(InstanceLock, SecondAcquireIsRefusedUntilReleased) {
  auto dir = fresh_dir("second");
  auto first = acquire_instance_lock(dir, dir / "supervisor.lock");
  ASSERT_TRUE(first && first->has_value());
  // The same folder written another way meets the same named lock.
  auto again = acquire_instance_lock(dir / "." / "", dir / "supervisor.lock");
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->has_value());
  first->value().release();
  auto third = acquire_instance_lock(dir, dir / "supervisor.lock");
  ASSERT_TRUE(third);
  EXPECT_TRUE(third->has_value());
}

TEST(InstanceLock, FileLockAloneSeparatesInstances) {
  auto dir = fresh_dir("file");
  auto other = fresh_dir("file-other");
  // Another process holds the file lock under a different named lock.
  auto held = acquire_instance_lock(other, dir / "supervisor.lock");
  ASSERT_TRUE(held && held->has_value());
  auto mine = acquire_instance_lock(dir, dir / "supervisor.lock");
  ASSERT_TRUE(mine);
  EXPECT_FALSE(mine->has_value());
}

TEST(InstanceLock, FreeAgainAfterHolderIsKilled) {
  auto dir = fresh_dir("kill");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  if (child == 0) {
    auto lock = acquire_instance_lock(dir, dir / "supervisor.lock");
    char ok = lock && lock->has_value() ? '1' : '0';
    (void)!::write(ready[1], &ok, 1);
    ::pause();
    _exit(0);
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, '1');
  auto blocked = acquire_instance_lock(dir, dir / "supervisor.lock");
  ASSERT_TRUE(blocked);
  EXPECT_FALSE(blocked->has_value());
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  auto after = acquire_instance_lock(dir, dir / "supervisor.lock");
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->has_value());
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST(InstanceLock, DifferentFoldersGetDifferentNames) {
  EXPECT_NE(instance_lock_name("/tmp/a-runtime"), instance_lock_name("/tmp/b-runtime"));
  EXPECT_EQ(instance_lock_name("/tmp").substr(0, 16), "PelloraLauncher-");
}

TEST(InstanceLock, UnwritableLockFileIsAnError) {
  auto dir = fresh_dir("err");
  auto r = acquire_instance_lock(dir, dir / "missing" / "supervisor.lock");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().text.find("supervisor.lock"), std::string::npos);
}
