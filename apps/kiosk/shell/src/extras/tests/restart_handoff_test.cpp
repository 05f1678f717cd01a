/*
 * Runs the restart hand-off against scratch folders and checks both the files it leaves and the
 * result it reports. Most tests use FakeWait, whose sleep moves a fake clock and then plays the
 * supervisor, so a ten-second time-out passes without real waiting. One test uses a real thread
 * and the real clock, and goes through the command body instead of calling the hand-off directly.
 */
#include "restart_handoff.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "extras_commands.h"
#include "support/scratch.h"

using namespace pellora::kiosk;
using pellora::testing::read_text;
using pellora::testing::ScratchDir;
using pellora::testing::write_text;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

pellora::common::WallTime at_seconds(long long s) { return pellora::common::WallTime(std::chrono::seconds(s)); }

// A wait driven by a fake monotonic clock: every sleep advances it and first lets `supervisor` act.
struct FakeWait {
  std::chrono::steady_clock::time_point clock{};
  int checks_slept = 0;
  std::function<void()> supervisor = [] {};

  // The returned functions point back to this object, so it must outlive the wait and stay where
  // it is.
  RestartWait wait() {
    RestartWait w;
    w.now = [this] { return clock; };
    // The supervisor acts only during a sleep, after the clock has moved. The check made at once
    // therefore always finds the request untouched, and the earliest reaction is seen after one
    // sleep.
    w.sleep = [this](std::chrono::milliseconds d) {
      ++checks_slept;
      clock += d;
      supervisor();
    };
    return w;
  }
};

}  // namespace

TEST(RestartRequest, WrittenExactlyWithOrWithoutCurrentVersion) {
  struct Case {
    std::optional<std::string> current_json;
    long long now;
    std::string expected;
  } cases[] = {
      {R"({"currentVersion":"1.4.2","previousVersion":null})", 1700000000,
       "{\n  \"requestedAt\": \"1700000000\",\n  \"reason\": \"update\",\n  \"targetVersion\": \"1.4.2\"\n}"},
      {std::nullopt, 5, "{\n  \"requestedAt\": \"5\",\n  \"reason\": \"update\",\n  \"targetVersion\": null\n}"},
      {R"({"previousVersion":"1.0.0"})", -30,  // unreadable record, clock before 1970
       "{\n  \"requestedAt\": \"0\",\n  \"reason\": \"update\",\n  \"targetVersion\": null\n}"},
      {R"(["2.0.0"])", 7, "{\n  \"requestedAt\": \"7\",\n  \"reason\": \"update\",\n  \"targetVersion\": \"2.0.0\"\n}"},
  };
  // The array form ["2.0.0"] counts as a record with only currentVersion, while an object without
  // currentVersion is unreadable and gives a null target. Neither case stops the request from
  // being written.
  for (const auto& c : cases) {
    ScratchDir dir;
    if (c.current_json) write_text(dir / "current.json", *c.current_json);
    FakeWait fake;  // the supervisor never answers: the request stays for inspection
    auto s = hand_off_restart(dir.path(), at_seconds(c.now), fake.wait());
    // With no supervisor the hand-off has to end in an error, here the time-out; what matters is
    // the file it leaves behind.
    ASSERT_FALSE(s);
    EXPECT_EQ(read_text(dir / "runtime" / "restart-request.json"), c.expected);
    EXPECT_FALSE(fs::exists(dir / "runtime" / "restart-request.tmp"));
  }
}

TEST(RestartHandOff, OutcomeFollowsWhatTheSupervisorDoesWithTheFile) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& runtime)> supervisor;
    std::optional<std::string> error;
    int sleeps;
  } cases[] = {
      {"removes at once", [](const fs::path& r) { fs::remove(r / "restart-request.json"); }, std::nullopt, 1},
      {"refuses", [](const fs::path& r) { fs::rename(r / "restart-request.json", r / "restart-request.failed.json"); },
       kRestartRefusedText, 1},
      // Checks at 0, 0.25, ..., 10.0 s: 41 checks, 40 sleeps, then the time limit.
      {"never looks", [](const fs::path&) {}, kRestartTimeoutText, 40},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    const fs::path runtime = dir / "runtime";
    FakeWait fake;
    // Captures the case and the folder by reference; both outlive the hand-off call below.
    fake.supervisor = [&] { c.supervisor(runtime); };
    auto s = hand_off_restart(dir.path(), at_seconds(1), fake.wait());
    if (c.error) {
      ASSERT_FALSE(s) << c.name;
      EXPECT_EQ(s.error().text, *c.error) << c.name;
    } else {
      EXPECT_TRUE(s) << c.name;
    }
    // The count shows when the loop stopped, not just how. For the silent supervisor, 40 sleeps of
    // 250 ms bring the clock to exactly 10 000 ms, and the next check ends on the limit before
    // looking at the files.
    EXPECT_EQ(fake.checks_slept, c.sleeps) << c.name;
  }
}

TEST(RestartHandOff, TimedOutRequestStaysInPlace) {
  ScratchDir dir;
  FakeWait fake;
  auto s = hand_off_restart(dir.path(), at_seconds(1), fake.wait());
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().text, kRestartTimeoutText);
  EXPECT_TRUE(fs::exists(dir / "runtime" / "restart-request.json"));
}

TEST(RestartHandOff, StaleRefusalFromAnEarlierRequestIsClearedFirst) {
  ScratchDir dir;
  write_text(dir / "runtime" / "restart-request.failed.json", "{\"old\": true}");
  FakeWait fake;
  // Removes only the request, so if the old refusal is gone at the end, the hand-off itself
  // removed it. Had it stayed, the first check would have reported a refusal.
  fake.supervisor = [&] { fs::remove(dir / "runtime" / "restart-request.json"); };
  auto s = hand_off_restart(dir.path(), at_seconds(1), fake.wait());
  EXPECT_TRUE(s) << s.error().text;
  EXPECT_FALSE(fs::exists(dir / "runtime" / "restart-request.failed.json"));
}

TEST(RestartHandOff, RefusalJustBeforeTheRequestIsSeenGoneIsARefusal) {
  ScratchDir dir;
  FakeWait fake;
  RestartWait wait = fake.wait();
  // The supervisor renames the request aside after the refusal check and before the removal check.
  wait.file_exists = [&](const fs::path& path) {
    // The loop asks for the refusal first and finds none. Its next question, about the request,
    // triggers the rename here and is answered with "gone". Only the second look at the refusal
    // file can then tell this apart from success.
    if (path.filename() == "restart-request.json" && fs::exists(path)) {
      fs::rename(path, path.parent_path() / "restart-request.failed.json");
    }
    return pellora::common::path_exists(path);
  };
  auto s = hand_off_restart(dir.path(), at_seconds(1), wait);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().text, kRestartRefusedText);
  // No sleep means the refusal was recognised within the very first pass.
  EXPECT_EQ(fake.checks_slept, 0);
}

TEST(RestartHandOff, FileSystemFailuresAreReportedAndNothingIsSent) {
  {
    ScratchDir dir;
    write_text(dir / "runtime", "a file where the folder belongs");
    FakeWait fake;
    auto s = hand_off_restart(dir.path(), at_seconds(1), fake.wait());
    ASSERT_FALSE(s);
    // Whether clearing the old refusal or creating the folder fails first, the path in the error
    // contains "runtime", so the test looks only for that.
    EXPECT_NE(s.error().text.find("runtime"), std::string::npos) << s.error().text;
    EXPECT_EQ(fake.checks_slept, 0);
  }
  {
    // A refusal that cannot be cleared would make every request look refused: say why instead.
    ScratchDir dir;
    // Puts a non-empty folder where the refusal file would be. fs::remove deletes files and empty
    // folders only, so clearing it fails and the hand-off returns before it writes a request.
    write_text(dir / "runtime" / "restart-request.failed.json" / "x", "");
    FakeWait fake;
    auto s = hand_off_restart(dir.path(), at_seconds(1), fake.wait());
    ASSERT_FALSE(s);
    EXPECT_NE(s.error().text.find("restart-request.failed.json"), std::string::npos) << s.error().text;
    EXPECT_FALSE(fs::exists(dir / "runtime" / "restart-request.json"));
  }
}

TEST(RestartHandOff, FakeSupervisorOnItsOwnThread) {
  struct Case {
    bool refuse;
    std::optional<std::string> error;
  } cases[] = {{false, std::nullopt}, {true, kRestartRefusedText}};
  for (const auto& c : cases) {
    ScratchDir dir;
    const fs::path runtime = dir / "runtime";
    // Lets the thread leave its loop when the hand-off fails without writing a request; otherwise
    // the join below would wait forever.
    std::atomic<bool> stop{false};
    // Watches the folder like the supervisor's loop does, and carries out or refuses the request.
    std::thread supervisor([&] {
      while (!stop && !fs::exists(runtime / "restart-request.json")) std::this_thread::sleep_for(1ms);
      if (stop) return;
      // Four times the 5 ms interval, so the hand-off normally goes through some checks with the
      // request still pending.
      std::this_thread::sleep_for(20ms);
      if (c.refuse) fs::rename(runtime / "restart-request.json", runtime / "restart-request.failed.json");
      else fs::remove(runtime / "restart-request.json");
    });
    RestartWait wait;
    wait.interval = 5ms;
    wait.limit = 30s;  // bounds a broken run only
    ExtrasContext ctx;
    ctx.install_root = [&] { return pellora::common::Result<fs::path>(dir.path()); };
    ctx.restart_wait = wait;
    auto answer = restart_runtime_for_update(ctx);
    // Set before the join so that the thread can finish, and both come before the assertions: a
    // failing ASSERT returns from the test, and destroying a thread that is still joinable would
    // terminate the program.
    stop = true;
    supervisor.join();
    if (c.error) {
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error(), *c.error);
    } else {
      ASSERT_TRUE(answer) << answer.error();
      // Success carries a JSON null, as the command has no value to report.
      EXPECT_TRUE(answer->is_null());
    }
  }
}

TEST(RestartHandOff, InstallRootErrorIsTheAnswer) {
  ExtrasContext ctx;
  ctx.install_root = [] {
    return pellora::common::Result<fs::path>(std::unexpected(pellora::common::Error::message("no root here")));
  };
  auto answer = restart_runtime_for_update(ctx);
  ASSERT_FALSE(answer);
  // The lookup's text comes back unchanged, without the hand-off being started.
  EXPECT_EQ(answer.error(), "no root here");
}
