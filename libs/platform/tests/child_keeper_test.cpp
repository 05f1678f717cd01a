/*
 * Checks that a keeper process kills the process groups handed to it when its owner dies or lets
 * it go. The tests start a small family of shell processes, collect their pids through files in a
 * temporary folder, end the owner or the keeper, and then look at which processes remain.
 * Registration happens in the callback given to spawn_process, so a refusal there stops the child
 * before its script runs.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "pellora/platform/child_keeper.h"
#include "pellora/platform/process.h"
#include "test_helpers.h"

using namespace pellora::platform;
using namespace pellora::platform::testing;
namespace fs = std::filesystem;
using std::chrono::milliseconds;

namespace {

ProcessSpec shell(const std::string& script, std::vector<std::string> env = {}) {
  env.emplace_back("PATH=/usr/bin:/bin");
  return {"/bin/sh", {"sh", "-c", script}, std::move(env)};
}

// Looks every 10 ms until all pids are gone. The check comes before the deadline test, so even a
// zero limit gets one look.
bool all_gone_within(const std::vector<pid_t>& pids, milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    bool all = true;
    for (pid_t p : pids) all = all && gone(p);
    if (all) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(milliseconds(10));
  }
}

// A script that leaves a grandchild in its group and one in a session of its own, writing all pids.
std::string family_script(const fs::path& dir) {
  // A background job of a non-interactive shell is not a group leader, so setsid runs sleep in the
  // same process and $! stays its pid. The child file is written last, and the final wait keeps
  // the shell alive as the group's leader.
  return "sleep 300 & echo $! > " + (dir / "grandchild").string() + "; setsid sleep 300 & echo $! > " +
         (dir / "detached").string() + "; echo $$ > " + (dir / "child").string() + "; wait";
}

}  // namespace

TEST(ChildKeeper, SigkillOfTheOwnerKillsChildGrandchildAndDetachedDescendant) {
  TempDir dir;
  // The pid keeps runs apart. The marker goes to the keeper and into the child's environment, from
  // which the detached process inherits it after leaving the group.
  const std::string marker = "PELLORA_RUNTIME_INSTANCE_ID=keeper-test-" + std::to_string(::getpid());
  // The owner is a forked process, so SIGKILL can hit it without ending the test program. It
  // leaves through _exit, so it never runs on into the remaining tests.
  pid_t owner = ::fork();
  if (owner == 0) {
    auto keeper = ChildKeeper::start(marker);
    if (!keeper) ::_exit(2);
    std::ofstream(dir.path / "keeper") << keeper->keeper_pid() << "\n";
    auto child = spawn_process(shell(family_script(dir.path), {marker}),
                               [&](pid_t pgid) { return keeper->add_group(pgid); });
    if (!child) ::_exit(3);
    for (;;) ::pause();
  }
  ASSERT_GT(owner, 0);
  std::vector<pid_t> pids;
  // Every pid must be known before the owner is killed; a set-up that failed in the fork shows up
  // here as a missing pid.
  for (const char* name : {"keeper", "child", "grandchild", "detached"}) {
    pids.push_back(read_pid(dir.path / name));
    ASSERT_GT(pids.back(), 0) << name;
  }
  ::kill(owner, SIGKILL);
  int status = 0;
  ::waitpid(owner, &status, 0);
  // The list includes the keeper itself, which must not outlive its work.
  EXPECT_TRUE(all_gone_within(pids, milliseconds(5000)));
}

TEST(ChildKeeper, EndingTheKeeperNormallyKillsItsGroups) {
  TempDir dir;
  pid_t child_pid = -1, grandchild = -1;
  {
    auto keeper = ChildKeeper::start("");
    ASSERT_TRUE(keeper);
    auto child = spawn_process(shell(family_script(dir.path)), [&](pid_t g) { return keeper->add_group(g); });
    ASSERT_TRUE(child);
    child_pid = child->pid;
    grandchild = read_pid(dir.path / "grandchild");
    ASSERT_GT(grandchild, 0);
    ASSERT_GT(read_pid(dir.path / "child"), 0);  // the script has written all its files
    // The group id equals the child's pid, as the child leads its own group.
    EXPECT_EQ(keeper->groups(), std::vector<pid_t>{child_pid});
  }  // the destructor waits until the keeper has killed and ended
  // The child belongs to this process and stays a zombie until reaped here, so its exit code can
  // be read. The loop allows about 200 x 10 ms = 2 seconds.
  std::optional<int> code;
  for (int i = 0; i < 200 && !code; ++i) {  // SIGKILL lands a moment after the keeper sent it
    code = try_reap(child_pid).value();
    if (!code) std::this_thread::sleep_for(milliseconds(10));
  }
  // Death by signal is reported as 128 plus its number: 128 + 9 = 137.
  EXPECT_EQ(code, 128 + SIGKILL);
  EXPECT_TRUE(all_gone_within({grandchild}, milliseconds(2000)));
  // No marker given: a descendant in a session of its own is outside the keeper's reach.
  if (pid_t detached = read_pid(dir.path / "detached"); detached > 0) ::kill(detached, SIGKILL);
}

TEST(ChildKeeper, AChildThatCannotBeRegisteredIsKilledBeforeItRuns) {
  TempDir dir;
  auto keeper = ChildKeeper::start("");
  ASSERT_TRUE(keeper);
  ::kill(keeper->keeper_pid(), SIGKILL);
  // With the keeper dead, add_group fails, and spawn_process must report that as the Admit stage.
  auto child = spawn_process(shell("touch " + (dir.path / "ran").string() + "; sleep 30"),
                             [&](pid_t g) { return keeper->add_group(g); });
  ASSERT_FALSE(child);
  EXPECT_EQ(child.error().stage, SpawnFailure::Stage::Admit);
  EXPECT_FALSE(child.error().error.text.empty());
  // Gives a script that was wrongly let loose time to create its file.
  std::this_thread::sleep_for(milliseconds(100));
  EXPECT_FALSE(fs::exists(dir.path / "ran"));
}

TEST(ChildKeeper, RefusesGroupsBeyondItsTableAndForgetsEmptyOnes) {
  auto keeper = ChildKeeper::start("");
  ASSERT_TRUE(keeper);
  // Ids above the kernel's largest pid: never a real group, so the keeper's final kill hits nothing.
  constexpr pid_t kBase = 5'000'000;
  for (pid_t i = 0; i < ChildKeeper::kMaxGroups; ++i) ASSERT_TRUE(keeper->add_group(kBase + i)) << i;
  auto full = keeper->add_group(kBase + ChildKeeper::kMaxGroups);
  ASSERT_FALSE(full);
  EXPECT_NE(full.error().text.find("no room"), std::string::npos);
  // Removing one entry frees exactly the place that the refused id then takes.
  ASSERT_TRUE(keeper->remove_group(kBase));
  EXPECT_TRUE(keeper->add_group(kBase + ChildKeeper::kMaxGroups));
  // None of these ids names a live group, so the whole table empties.
  keeper->forget_empty_groups();
  EXPECT_TRUE(keeper->groups().empty());
}
