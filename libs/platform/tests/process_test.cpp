/*
 * Starts real shell children through spawn_process and follows them to their end: output on pipes,
 * exit codes, process groups, refused admission and failed starts. Most tests spawn a short
 * script, read its pipes or a pid file to know how far it has come, and then reap it with one of
 * the library calls. A pid can be reaped only once, so the order of reads, liveness checks and
 * reaping matters. Polling loops have an upper bound, so a child that does not end fails the test
 * and does not hang it.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "pellora/platform/process.h"
#include "test_helpers.h"

using namespace pellora::platform;
using namespace pellora::platform::testing;
namespace fs = std::filesystem;

namespace {

// The second member is the whole argument list, so it begins with the name "sh". The environment
// holds PATH alone; a variable such as FOO is unset unless a test adds it.
ProcessSpec shell(const std::string& script) { return {"/bin/sh", {"sh", "-c", script}, {"PATH=/usr/bin:/bin"}}; }

// Returns only when every holder of the pipe's write end has closed it, or on a read error; a
// grandchild that inherited the pipe keeps it waiting.
std::string read_all(int fd) {
  std::string out;
  char buf[256];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  return out;
}

// Waits up to five seconds for the child to end and returns its exit code.
std::optional<int> wait_exit(pid_t pid) {
  for (int i = 0; i < 500; ++i) {
    auto r = try_reap(pid);
    // An error from try_reap ends the wait at once, and the caller sees the same empty result as
    // after a timeout. An empty inner value means the child still runs.
    if (!r || *r) return r ? *r : std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

}  // namespace

TEST(Process, RunsInItsOwnGroupWithOutputOnPipesAndGivenEnvironment) {
  auto child = spawn_process(shell("echo out:$FOO; echo err >&2; exit 3"), nullptr);
  ASSERT_TRUE(child) << child.error().error.text;
  EXPECT_EQ(read_all(child->stdout_fd.get()), "out:\n");
  EXPECT_EQ(read_all(child->stderr_fd.get()), "err\n");
  EXPECT_TRUE(process_group_alive(child->pid));  // ended but not reaped: the group id is still held
  EXPECT_EQ(wait_exit(child->pid), 3);
  EXPECT_FALSE(process_group_alive(child->pid));

  ProcessSpec spec = shell("echo $FOO; sleep 5");
  spec.envp.emplace_back("FOO=bar");
  auto second = spawn_process(spec, nullptr);
  ASSERT_TRUE(second);
  EXPECT_EQ(::getpgid(second->pid), second->pid);
  char buf[16] = {};
  // A single read, because the shell sleeps on with the pipe open and read_all would wait for it.
  // One byte of the zeroed buffer is left over to end the string.
  ASSERT_GT(::read(second->stdout_fd.get(), buf, sizeof buf - 1), 0);
  EXPECT_STREQ(buf, "bar\n");
  EXPECT_EQ(terminate_process_group(second->pid, std::chrono::milliseconds(2000)), 128 + SIGTERM);
}

TEST(Process, ExecErrorsComeBackAtOnce) {
  TempDir dir;
  std::ofstream(dir.path / "not-executable") << "data";
  struct Case {
    std::string program;
    std::string text;
  } cases[] = {{"/nonexistent/prog", "No such file or directory"},
               {(dir.path / "not-executable").string(), "Permission denied"}};
  for (const auto& c : cases) {
    auto child = spawn_process({c.program, {c.program}, {}}, nullptr);
    ASSERT_FALSE(child) << c.program;
    EXPECT_EQ(child.error().stage, SpawnFailure::Stage::Start);
    // rfind from position 0 can match only at the start, so more text may follow the expected
    // words.
    EXPECT_EQ(child.error().error.text.rfind(c.text, 0), 0u) << child.error().error.text;
  }
}

TEST(Process, RefusedAdmissionKillsTheChildBeforeItRuns) {
  TempDir dir;
  pid_t seen = -1;
  auto child = spawn_process(shell("touch " + (dir.path / "ran").string()), [&](pid_t pid) -> pellora::common::Status {
    seen = pid;
    return pellora::common::fail(pellora::common::Error::io("no room"));
  });
  ASSERT_FALSE(child);
  EXPECT_EQ(child.error().stage, SpawnFailure::Stage::Admit);
  EXPECT_EQ(child.error().error.text, "no room");
  ASSERT_GT(seen, 0);
  EXPECT_EQ(::kill(seen, 0), -1);  // killed and reaped
  // Gives a script that was let run by mistake the time to create its file, so the check below
  // would notice it.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(fs::exists(dir.path / "ran"));
}

TEST(Process, FindProgramSearchesPath) {
  TempDir dir;
  std::ofstream(dir.path / "plain") << "x";
  std::string d = dir.path.string();
  EXPECT_EQ(find_program("sh", "/nonexistent:/bin").value(), "/bin/sh");
  // A name with a slash is returned as given, even with an empty search path.
  EXPECT_EQ(find_program("./rel/prog", "").value(), "./rel/prog");
  EXPECT_EQ(find_program("missing-prog", "/bin").error().text.rfind("No such file", 0), 0u);
  // The file exists but has no execute permission, which is reported differently from a name that
  // is not found.
  EXPECT_EQ(find_program("plain", d).error().text.rfind("Permission denied", 0), 0u);
  EXPECT_FALSE(find_program("", "/bin"));
}

TEST(Process, TerminateReachesTheWholeGroupAndForcesStubbornChildren) {
  TempDir dir;
  auto gc = dir.path / "gc";
  // The shell ignores SIGTERM (and so does its grandchild): only the SIGKILL after the grace ends them.
  auto child = spawn_process(shell("trap '' TERM; sleep 30 & echo $! > " + gc.string() + "; wait"), nullptr);
  ASSERT_TRUE(child);
  // The script sets its trap before it writes this file, so once the pid can be read SIGTERM is
  // already ignored.
  pid_t grandchild = read_pid(gc);
  ASSERT_GT(grandchild, 0);
  EXPECT_EQ(terminate_process_group(child->pid, std::chrono::milliseconds(100)), 128 + SIGKILL);
  // The grandchild is not a child of this process and cannot be reaped here, so it is polled until
  // it is gone or a zombie.
  for (int i = 0; i < 200 && !gone(grandchild); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(gone(grandchild));
}

TEST(Process, ChildDiesWithTheThreadThatStartedIt) {
  pid_t pid = -1;
  // The thread ends right after the spawn, while the script would sleep for 30 s. Only a kill tied
  // to the thread's end can give 137 (128 + 9) within the five seconds of wait_exit.
  std::thread([&] {
    auto child = spawn_process(shell("sleep 30"), nullptr);
    if (child) pid = child->pid;
  }).join();
  ASSERT_GT(pid, 0);
  EXPECT_EQ(wait_exit(pid), 128 + SIGKILL);
}

TEST(Process, ExitCodeOfASignalIs128PlusItsNumber) {
  auto child = spawn_process(shell("kill -USR1 $$"), nullptr);
  ASSERT_TRUE(child);
  EXPECT_EQ(wait_exit(child->pid), 128 + SIGUSR1);
  auto none = try_reap(child->pid);
  EXPECT_FALSE(none);  // no such child any more: an Io error
}

TEST(Process, ReapingAnEndedChildEndsWhatIsLeftOfItsGroup) {
  // The shell leaves a grandchild behind that holds its output open, and ends.
  auto child = spawn_process(shell("sleep 30 & echo $!; exit 4"), nullptr);
  ASSERT_TRUE(child);
  std::string line;
  // Reads byte by byte up to the newline, since the grandchild holds the pipe open and reading to
  // the end would block.
  for (char c; ::read(child->stdout_fd.get(), &c, 1) == 1 && c != '\n';) line += c;
  const pid_t grandchild = std::atoi(line.c_str());
  ASSERT_GT(grandchild, 0);
  std::optional<int> code;
  for (int i = 0; i < 500 && !code; ++i) {
    auto r = reap_and_end_group(child->pid);
    ASSERT_TRUE(r) << r.error().text;
    code = *r;
    if (!code) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(code, 4);
  // With the grandchild killed, the pipe reaches its end (what is left of it waits for its reaper).
  EXPECT_EQ(read_all(child->stdout_fd.get()), "");
  // The kernel closes a dying process's files before it marks it ended: wait for the mark.
  auto state_text = [grandchild] {
    std::ifstream stat("/proc/" + std::to_string(grandchild) + "/stat");
    return std::string((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  };
  // The command name stands in parentheses and may itself contain ')', so the last one is
  // searched; the state letter is two characters on. "123 (sleep) Z 1" gives "Z". Empty text means
  // the process has already been reaped.
  auto ended = [](const std::string& text) { return text.empty() || text.substr(text.rfind(')') + 2, 1) == "Z"; };
  std::string text = state_text();
  for (int i = 0; i < 500 && !ended(text); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    text = state_text();
  }
  EXPECT_TRUE(ended(text)) << text;
}
