/*
 * Starts real fake-child processes and checks their whole life: start, captured output, exit code,
 * stop and cleanup. Each test builds a record, passes it to spawn_child with the fixture's launch
 * settings, then polls or stops it and looks at the record, the log files and the process table.
 * The last test runs the core's readiness wait on fake time and compares its result with the
 * runtime file. Output reaches the logs separately from the child's exit, so log checks wait for
 * the lines.
 */
#include "child_fixture.h"
#include "children/child_process.h"
#include "children/core_start.h"

using namespace pellora::supervisor;
using namespace pellora::supervisor::testing;
using pellora::common::Json;
using namespace std::chrono_literals;

namespace {

// Polls until an exit code arrives and returns nullopt if none does in time. The code has to be
// kept from the poll that reports it, because a record without a running child polls as nullopt
// afterwards. A failed poll counts as no exit yet, so it also ends in nullopt.
std::optional<int> wait_exit(ChildRecord& r) {
  std::optional<int> code;
  eventually([&] {
    auto e = poll_child_exit(r);
    if (e && *e) code = *e;
    return code.has_value();
  });
  return code;
}

}  // namespace

using Children = ChildFixture;

TEST_F(Children, StartFailuresNameTheChild) {
  ChildRecord empty = make_child_record(ChildSpec{"agent", {}});
  EXPECT_EQ(spawn_child(empty, launch, std::nullopt).error().text, "agent command is empty");
  // The path does not exist, so it is split at its space and the program tried is the part ending
  // in "no", which gives error 2.
  ChildRecord missing = make_child_record(ChildSpec{"ui", split_command_line((dir / "no such/kiosk").string())});
  auto err = spawn_child(missing, launch, std::nullopt);
  ASSERT_FALSE(err);
  EXPECT_EQ(err.error().text, "failed to start ui: No such file or directory (os error 2)");
  EXPECT_FALSE(missing.child);
  EXPECT_FALSE(missing.started_at);
}

// Linux limits a single environment string to 32 pages, 131072 bytes with 4 KiB pages, so this
// value makes exec fail with error 7 whatever the total size. The length in the message is that of
// the value alone, without the name and the equals sign.
TEST_F(Children, AnEnvironmentTooLongToStartWithNamesItsLongestVariable) {
  ScopedEnv huge("PELLORA_HUGE_SETTING", std::string(200000, 'x'));
  auto r = record("agent", "agent");
  auto err = spawn_child(r, launch, std::nullopt);
  ASSERT_FALSE(err);
  EXPECT_EQ(err.error().text,
            "failed to start agent: Argument list too long (os error 7): environment variable PELLORA_HUGE_SETTING "
            "is 200000 bytes long");
  EXPECT_FALSE(r.child);
}

TEST_F(Children, StartSetsTimesCapturesOutputAndExitCodes) {
  // The JSON must hold no spaces, since the command text is split at whitespace. Its level and msg
  // become severity and message in the log, and the key left over goes into fields.
  auto r = record("vision", "vision stdout={\"level\":\"warn\",\"msg\":\"hi\",\"k\":1} stderr=oops exit_after_ms=100 "
                            "exit_code=7");
  // A leftover from an earlier run, which a new start has to clear.
  r.last_exit_code = 3;
  ASSERT_TRUE(spawn_child(r, launch, std::nullopt));
  ASSERT_TRUE(r.child);
  EXPECT_TRUE(r.started_at && r.last_healthy_at);
  EXPECT_FALSE(r.last_exit_code);
  EXPECT_EQ(wait_exit(r), 7);
  EXPECT_FALSE(r.child);
  ASSERT_TRUE(eventually([&] { return read_lines(dir / "logs/vision.err.log.jsonl").size() == 1; }));
  ASSERT_TRUE(eventually([&] { return read_lines(dir / "logs/vision.log.jsonl").size() == 1; }));
  Json out = Json::parse(read_lines(dir / "logs/vision.log.jsonl")[0]);
  EXPECT_EQ(out["message"], "hi");
  EXPECT_EQ(out["severity"], "warn");
  EXPECT_EQ(out["fields"], Json({{"k", 1}}));
  EXPECT_EQ(out["runtimeInstanceId"], "rid");

  auto killed = record("agent", "agent exit_after_ms=50 exit_signal=9");
  ASSERT_TRUE(spawn_child(killed, launch, std::nullopt));
  // A death by signal is reported as 128 plus the signal number: 128 + 9 = 137.
  EXPECT_EQ(wait_exit(killed), 137);

  auto core = record("core", "core ready=none");
  ASSERT_TRUE(spawn_child(core, launch, std::nullopt));
  EXPECT_TRUE(core.started_at);
  EXPECT_FALSE(core.last_healthy_at);  // only its health check sets it
  stop_child(core, 500ms);
  EXPECT_FALSE(core.child);
  EXPECT_EQ(poll_child_exit(core).value(), std::nullopt);
}

// The fake child ignores SIGTERM, and its forked grandchild inherits that, so both end only if the
// stop goes on to SIGKILL after the 100 ms grace and reaches the whole group.
TEST_F(Children, StopReachesGrandchildrenAndStubbornChildren) {
  auto r = record("ui", "ui ignore_term=1 grandchild=" + (dir / "gc").string());
  ASSERT_TRUE(spawn_child(r, launch, std::nullopt));
  pid_t gc = 0;
  ASSERT_TRUE(eventually([&] { return (gc = std::atoi(read_text(dir / "gc").c_str())) > 0; }));
  // Copied first, because stopping clears the child from the record.
  pid_t pid = r.child->pid;
  stop_child(r, 100ms);
  EXPECT_TRUE(process_gone(pid));
  EXPECT_TRUE(eventually([&] { return process_gone(gc); }));
  stop_child(r, 100ms);  // nothing left to stop
}

TEST_F(Children, AnEndedChildLeavesNoGroupPumpOrDescriptorBehind) {
  auto entries = [](const char* folder) {
    return std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
  };
  // Taken after the fixture has started the keeper, so its descriptors are in the baseline. The
  // directory iterator opens a descriptor of its own, but it does so in both counts and cancels
  // out.
  const auto fds_before = entries("/proc/self/fd");
  const auto threads_before = entries("/proc/self/task");
  std::vector<pid_t> escaped;
  for (int round = 0; round < 6; ++round) {
    // A grandchild keeps the child's output open; every other one has left the group for a session
    // of its own, where killing the group does not reach it.
    const bool leaves_group = round % 2 == 1;
    const auto gc_file = dir / ("gc" + std::to_string(round));
    auto r = record("agent", "agent stdout=round" + std::to_string(round) + " exit_after_ms=50 grandchild=" +
                                 gc_file.string() + (leaves_group ? " grandchild_setsid=1" : ""));
    ASSERT_TRUE(spawn_child(r, launch, std::nullopt));
    ASSERT_EQ(wait_exit(r), 0);
    pid_t gc = std::atoi(read_text(gc_file).c_str());
    ASSERT_GT(gc, 0);
    if (leaves_group) escaped.push_back(gc);
    else EXPECT_TRUE(eventually([&] { return process_gone(gc); })) << "round " << round;
    // Checked without waiting: the group must already be off the keeper's list when the exit code
    // is reported.
    EXPECT_TRUE(keeper->groups().empty()) << "round " << round;
  }
  // The pumps ended (their threads and descriptors are gone) and logged everything first.
  EXPECT_TRUE(eventually([&] { return entries("/proc/self/task") == threads_before; }))
      << entries("/proc/self/task") << " threads, " << threads_before << " before";
  EXPECT_TRUE(eventually([&] { return entries("/proc/self/fd") == fds_before; }))
      << entries("/proc/self/fd") << " descriptors, " << fds_before << " before";
  auto lines = read_lines(dir / "logs/agent.log.jsonl");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(Json::parse(lines[5])["message"], "round5");
  // These left the group and still hold the output pipe open, so the pumps above had to end
  // without seeing end of file. They are killed here because nothing else in the test ends them.
  for (pid_t gc : escaped) ::kill(gc, SIGKILL);
}

TEST_F(Children, AChildThatCannotJoinTheKeeperNeverRuns) {
  ::kill(keeper->keeper_pid(), SIGKILL);
  auto r = record("agent", "agent dump_env=" + (dir / "env").string());
  auto s = spawn_child(r, launch, std::nullopt);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().kind, pellora::common::ErrorKind::Io);
  EXPECT_FALSE(r.child);
  // Gives a child that ran after all the time to write its environment file, so that the missing
  // file means something.
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(std::filesystem::exists(dir / "env"));
}

// The fake child prints a good line, then one with the byte 0xFF, then goes on. Only the first is
// logged, and the child must survive its later writes, which would raise SIGPIPE if the reading
// end were closed.
TEST_F(Children, NonUtf8OutputEndsThePumpButNotTheChild) {
  auto r = record("vision", "vision non_utf8=1");
  ASSERT_TRUE(spawn_child(r, launch, std::nullopt));
  ASSERT_TRUE(eventually([&] { return read_lines(dir / "logs/vision.log.jsonl").size() == 1; }));
  std::this_thread::sleep_for(300ms);                   // the child goes on writing a line every 10 ms meanwhile
  EXPECT_EQ(poll_child_exit(r).value(), std::nullopt);  // still running: no SIGPIPE
  auto lines = read_lines(dir / "logs/vision.log.jsonl");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Json::parse(lines[0])["message"], "before");
  stop_child(r, 500ms);
}

struct CoreCase {
  // Arguments for the fake child, its name first, then the limit in fake seconds, then a piece of
  // the expected error text.
  std::string args;
  std::uint64_t timeout;
  std::string error;  // empty: becomes ready
};

// A 503 is retried until the time is up, so 503,503,200 is ready on the third check. An unreadable
// ready file or a refused connection is reported as its own error, not as a timeout. A process id
// in the file that differs from the child's does not prevent readiness.
TEST_F(Children, CoreReadinessOutcomes) {
  FakeTime fake{std::chrono::milliseconds(10)};
  const CoreCase cases[] = {
      // Fake time runs fast: a long timeout leaves the fake core real time to come up.
      {"core version=9.9 ready_delay_ms=100 health=503,503,200", 600, ""},
      {"core ready=wrongpid", 600, ""},
      {"core ready=none", 0, "core did not become ready before timeout"},
      {"core ready=none", 2, "core did not become ready before timeout"},
      {"core health=503", 3, "core did not become ready before timeout"},
      {"core ready=invalid", 600, "at line 1 column"},
      {"core ready=refuse", 600, "error sending request"},
  };
  for (const auto& c : cases) {
    // Left over from a supposed earlier run. It must not be taken for the new core's file: the
    // ready=none cases have to end in a timeout, not in an error about this text.
    write_text(dir / "runtime/core.ready.json", "{\"stale\": true}");
    ChildRecord core = record("core", c.args);
    auto ready = start_core_and_wait(core, launch, state, c.timeout, fake.clocks());
    Json written = Json::parse(read_text(dir / "runtime/runtime.json"));
    if (c.error.empty()) {
      ASSERT_TRUE(ready) << c.args << ": " << ready.error().text;
      EXPECT_EQ(written["core"]["status"], "READY");
      EXPECT_EQ(written["core"]["httpUrl"], ready->http_url);
      EXPECT_EQ(written["core"]["port"], ready->port);
      EXPECT_FALSE(written["core"]["lastHealthyAt"].is_null());
      EXPECT_EQ(written["core"]["pid"], core.child->pid);
      EXPECT_EQ(core.version, ready->version);
    } else {
      ASSERT_FALSE(ready) << c.args;
      EXPECT_NE(ready.error().text.find(c.error), std::string::npos) << ready.error().text;
      EXPECT_EQ(written["core"]["status"], "STARTING");
      EXPECT_TRUE(core.child);  // left running for the caller
    }
    stop_child(core, 500ms);
  }
}
