/*
 * Exercises the restart rules and the supervision loop inside the test process. Back-off and
 * failure bookkeeping run on made-up times, while the Loop cases start real fake children and read
 * the resulting statuses from runtime.json. Waits go through a replaceable clock, so back-offs are
 * recorded as sleep steps instead of being sat out. A supervision pass returns an error, an empty
 * optional to carry on, or an exit code that ends the run.
 */
#include "children/supervision_loop.h"
#include "child_fixture.h"

using namespace pellora::supervisor;
using namespace pellora::supervisor::testing;
using pellora::common::Json;
using namespace std::chrono_literals;

TEST(Backoff, TableCapAndClamp) {
  struct Case {
    std::uint32_t count;
    std::uint64_t max;
    std::uint64_t want;
  } cases[] = {{0, 30, 1},
               {1, 30, 1},
               {2, 30, 2},
               {3, 30, 5},
               {4, 30, 10},
               {5, 30, 30},
               {4000000000u, 30, 30},
               {3, 3, 3},
               {5, 3, 3},
               {1, 0, 1},
               {5, 0, 1},
               {5, UINT64_MAX, UINT64_MAX}};
  // Counts 0 to 4 give 1, 1, 2, 5 and 10 seconds, limited by max: count 3 with max 3 gives 3
  // instead of 5. From count 5 on the maximum itself is the wait, and a maximum of 0 is treated as
  // 1.
  for (const auto& c : cases) EXPECT_EQ(backoff_seconds(c.count, c.max), c.want) << c.count << "/" << c.max;

  // The default settings: the first six restarts wait 1, 2, 5, 10, 30, 30 seconds.
  FakeTime t{std::chrono::milliseconds(0)};  // no real child here: no real time needed
  auto flag = pellora::platform::make_shutdown_flag();
  std::vector<std::chrono::seconds> waited;
  for (std::uint32_t count = 1; count <= 6; ++count) {
    MonoTime before = *t.now;
    wait_restart_backoff(count, 30, flag, t.clocks());
    // Measured on the fake clock, which advances with the recorded sleeps.
    waited.push_back(std::chrono::duration_cast<std::chrono::seconds>(*t.now - before));
  }
  EXPECT_EQ(waited, (std::vector<std::chrono::seconds>{1s, 2s, 5s, 10s, 30s, 30s}));
  // The wait is cut into 100 ms steps so that the shutdown flag is noticed between them.
  EXPECT_EQ(t.slept->front(), 100ms);

  // A huge maximum neither overflows the clock nor ends the wait at once; the flag ends it.
  MonoTime before = *t.now;
  t.slept->clear();
  int steps = 0;
  Clocks c = t.clocks();
  auto inner = c.sleep;
  // Wraps the fake sleep and raises the flag in the third step; three steps of 100 ms make the 300
  // ms expected below.
  c.sleep = [&](std::chrono::milliseconds d) {
    inner(d);
    if (++steps == 3) flag->store(true);
  };
  wait_restart_backoff(5, UINT64_MAX, flag, c);
  EXPECT_EQ(*t.now - before, 300ms);
}

TEST(FailureBookkeeping, WindowPruningAndSaturatingCount) {
  RestartPolicy policy{5, 120, 30};
  ChildRecord r;
  // Ten hours past the clock's zero, so subtracting the 120 s window still gives a positive time.
  MonoTime t0{std::chrono::hours(10)};
  EXPECT_EQ(record_child_exit(r, 3, policy, t0), 1u);
  EXPECT_EQ(r.last_exit_code, 3);
  EXPECT_EQ(record_child_failure(r, policy, t0 + 120s), 2u);
  EXPECT_EQ(r.failures.size(), 2u);  // exactly the window old: kept
  EXPECT_EQ(r.last_exit_code, 3);    // a failed start keeps the last exit code
  // The first failure is now 121 s old and drops out, leaving those at 120 s and 121 s.
  record_child_exit(r, 1, policy, t0 + 121s);
  EXPECT_EQ(r.failures, (std::vector<MonoTime>{t0 + 120s, t0 + 121s}));
  // The largest 32-bit count has to stay where it is: wrapping to 0 would shorten the back-off
  // again.
  r.restart_count = 4294967295u;
  EXPECT_EQ(record_child_failure(r, policy, t0 + 122s), 4294967295u);
  // The failures at 120, 121 and 122 s remain, although a window this large cannot simply be
  // subtracted from the time.
  prune_failures(r.failures, t0 + 1000s, RestartPolicy{5, UINT64_MAX, 30});  // a huge window keeps all
  EXPECT_EQ(r.failures.size(), 3u);
}

using Loop = LoopFixture;

TEST_F(Loop, OptionalChildRestartsThenFailsAtTheLimitWhileOthersRun) {
  s.children.vision = make_child_record(spec("vision", "exit_after_ms=20 exit_code=3"));
  s.children.ui = make_child_record(spec("ui", ""));
  ASSERT_TRUE(start_optional_children(s));
  EXPECT_EQ(runtime()["vision"]["status"], "READY");
  std::vector<std::string> seen;
  ASSERT_TRUE(passes_until([&] {
    std::string st = runtime()["vision"]["status"];
    // Notes a status only when it differs from the previous one, so repeated passes do not fill
    // the list.
    if (seen.empty() || seen.back() != st) seen.push_back(st);
    return st == "FAILED";
  }));
  Json v = runtime()["vision"];
  // The count includes the final exit: three exits, but just two restarts in between.
  EXPECT_EQ(v["restartCount"], 3);
  EXPECT_EQ(v["lastExitCode"], 3);
  // The pid goes with the process, while startedAt keeps the time of the last start.
  EXPECT_TRUE(v["pid"].is_null());
  EXPECT_FALSE(v["startedAt"].is_null());
  EXPECT_EQ(runtime()["ui"]["status"], "READY");
  EXPECT_EQ(runtime()["ui"]["restartCount"], 0);
  EXPECT_EQ(seen.front(), "READY");
  // Restarts go READY -> (RESTARTING written, back-off, start) -> READY; the last exit is final.
  EXPECT_EQ(std::count(time.slept->begin(), time.slept->end(), 100ms), 10 + 20);  // 1 s, then 2 s
}

TEST_F(Loop, ZeroMaxFailuresMakesTheFirstExitFinal) {
  s.config.restart.max_failures = 0;
  s.children.agent = make_child_record(spec("agent", "exit_after_ms=10"));
  ASSERT_TRUE(start_optional_children(s));
  ASSERT_TRUE(passes_until([&] { return runtime()["agent"]["status"] == "FAILED"; }));
  // The exit is counted although no restart follows.
  EXPECT_EQ(runtime()["agent"]["restartCount"], 1);
}

TEST_F(Loop, FirstStartFailureIsDegradedAndNotRetried) {
  s.children.agent = make_child_record(ChildSpec{"agent", {(dir / "missing").string()}});
  // A program that cannot be started does not fail the call; the child is marked DEGRADED and
  // counted once.
  ASSERT_TRUE(start_optional_children(s));
  Json a = runtime()["agent"];
  EXPECT_EQ(a["status"], "DEGRADED");
  EXPECT_EQ(a["restartCount"], 1);
  // A further pass leaves the child alone, as there is no running process whose exit could trigger
  // a restart.
  ASSERT_TRUE(supervision_pass(s));
  EXPECT_EQ(runtime()["agent"]["status"], "DEGRADED");
}

TEST_F(Loop, RestartOfAnOptionalChildWhoseProgramIsGoneEndsTheRun) {
  // A private copy can be deleted while its process runs, so the first start succeeds and the
  // restart finds no file.
  auto copy = dir / "vision-bin";
  std::filesystem::copy_file(kFakeChild, copy);
  s.children.vision = make_child_record(ChildSpec{"vision", {copy.string(), "vision", "exit_after_ms=50"}});
  ASSERT_TRUE(start_optional_children(s));
  std::filesystem::remove(copy);
  // Starts as a success without an exit code, so the loop runs until a pass fails, returns a code
  // or 400 passes are used up.
  Result<std::optional<int>> r = std::optional<int>{};
  for (int i = 0; i < 400 && r && !*r; ++i) {
    r = supervision_pass(s);
    // Real time has to pass here, because the child ends after 50 real milliseconds.
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text.rfind("failed to start vision: No such file or directory", 0), 0u) << r.error().text;
  // RESTARTING was written before the back-off, and the failed start ends the run without
  // replacing it.
  EXPECT_EQ(runtime()["vision"]["status"], "RESTARTING");
}

TEST_F(Loop, CoreExitStopsOptionalChildrenAndRestartsEverything) {
  s.children.core = make_child_record(spec("core", "version=1"));
  s.children.ui = make_child_record(spec("ui", "dump_env=" + (dir / "ui.env").string()));
  ASSERT_TRUE(start_children());
  pid_t old_core = s.children.core.child->pid, old_ui = s.children.ui->child->pid;
  ::kill(old_core, SIGKILL);
  ASSERT_TRUE(passes_until([&] {
    // Waits for the new core and for ui, since ui is taken down with the core and comes back after
    // it.
    return s.children.core.child && s.children.core.child->pid != old_core && runtime()["ui"]["status"] == "READY";
  }));
  Json rt = runtime();
  EXPECT_EQ(rt["core"]["status"], "READY");
  EXPECT_EQ(rt["core"]["restartCount"], 1);
  EXPECT_TRUE(rt["core"]["lastExitCode"].is_null());  // cleared by the new start
  // Being stopped for a core restart is no failure of ui, so its count stays at 0.
  EXPECT_EQ(rt["ui"]["restartCount"], 0);
  EXPECT_TRUE(process_gone(old_ui));
  EXPECT_NE(s.children.ui->child->pid, old_ui);
  EXPECT_EQ(rt["core"]["httpUrl"], s.core_endpoints->http_url);
  // The new ui must have received the new core's address; the file appears with a delay because
  // the child writes it itself.
  ASSERT_TRUE(
      eventually([&] { return read_text(dir / "ui.env").find(s.core_endpoints->http_url) != std::string::npos; }));
}

TEST_F(Loop, CoreCrashLoopEndsFailedWithOptionalChildrenStopped) {
  s.config.restart.max_failures = 2;
  s.children.core = make_child_record(spec("core", "exit_after_health=1"));
  s.children.agent = make_child_record(spec("agent", ""));
  ASSERT_TRUE(start_children());
  ASSERT_TRUE(passes_until([&] { return runtime()["core"]["status"] == "FAILED"; }));
  // Two exits; a restarted core that ends during its health check also counts a failed start.
  EXPECT_GE(runtime()["core"]["restartCount"], 2);
  // Once the core is given up, optional children stay stopped instead of running without it.
  EXPECT_EQ(runtime()["agent"]["status"], "STOPPED");
  EXPECT_FALSE(s.children.agent->child);
}

TEST_F(Loop, StopFlagStopsUiVisionAgentThenCore) {
  auto order = (dir / "order").string();
  s.children.core = make_child_record(spec("core", "order_file=" + order));
  for (auto [slot, name] :
       {std::pair{&s.children.agent, "agent"}, {&s.children.vision, "vision"}, {&s.children.ui, "ui"}})
    *slot = make_child_record(spec(name, "order_file=" + order));
  ASSERT_TRUE(start_children());
  // Four lines mean that each child has written its start entry. Stopping earlier could mix start
  // and stop lines and break the offset of 4 used below.
  ASSERT_TRUE(eventually([&] { return read_lines(order).size() == 4; }));
  s.shutdown_flag->store(true);
  auto code = run_supervision_loop(s);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 0);
  auto lines = read_lines(order);
  ASSERT_EQ(lines.size(), 8u);
  // Only the stop half is compared; the start lines may come in any order.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end()),
            (std::vector<std::string>{"stop ui", "stop vision", "stop agent", "stop core"}));
  for (const char* svc : {"core", "agent", "vision", "ui"}) EXPECT_EQ(runtime()[svc]["status"], "STOPPING") << svc;
}

TEST_F(Loop, StopFlagDuringTheBackoffSkipsTheRestart) {
  s.children.ui = make_child_record(spec("ui", "exit_after_ms=10"));
  ASSERT_TRUE(start_optional_children(s));
  auto inner = s.clocks.sleep;
  // inner is captured by value because this lambda stays in s.clocks after the local variable is
  // gone.
  s.clocks.sleep = [&, inner](std::chrono::milliseconds d) {
    inner(d);
    s.shutdown_flag->store(true);
  };
  // Either condition will do: the first back-off step already raises the flag, which can end the
  // passes before the predicate is seen to hold.
  ASSERT_TRUE(passes_until([&] { return runtime()["ui"]["status"] == "RESTARTING"; }) || s.shutdown_flag->load());
  EXPECT_FALSE(s.children.ui->child);
  EXPECT_EQ(runtime()["ui"]["status"], "RESTARTING");
  // The next pass sees the flag and returns exit code 0. The outer value is the success, the inner
  // one the code.
  auto end = supervision_pass(s);
  ASSERT_TRUE(end && *end);
  EXPECT_EQ(**end, 0);
}
