// The real pellora-supervisor binary with fake children, end to end.
#include <fmt/format.h>

#include "pellora/platform/instance_lock.h"
#include "supervisor_run_fixture.h"

using namespace pellora::supervisor::testing;
using pellora::common::Json;
using namespace std::chrono_literals;

// Follows one complete run: start in order, the published runtime state, the environments given to
// the children, and the ordered stop on SIGTERM.
TEST_F(SupervisorRun, StartsReportsReadyAndStopsChildrenInOrderOnSigterm) {
  auto order = (dir / "order").string();
  env["PELLORA_CORE_COMMAND"] = fake("core",
                                     "version=2.0.1 order_file=" + order + " dump_env=" + (dir / "core.env").string());
  env["PELLORA_AGENT_COMMAND"] = fake("agent", "order_file=" + order);
  env["PELLORA_VISION_COMMAND"] = fake("vision", "order_file=" + order + " dump_env=" + (dir / "vision.env").string());
  env["PELLORA_UI_COMMAND"] = fake("ui", "order_file=" + order);
  start();
  // ui is the last child to be started, so once it is READY the others have had their turn.
  ASSERT_TRUE(runtime_reaches(status_is("ui", "READY")));
  // The finishing message is logged separately from the status, so it needs its own wait before
  // the log is compared.
  ASSERT_TRUE(eventually([&] { return logged("bootstrap finished Pellora ist bereit."); }));
  Json rt = runtime();
  Json core = rt["core"];
  EXPECT_EQ(rt["supervisorPid"], program->pid());
  EXPECT_EQ(core["status"], "READY");
  EXPECT_EQ(core["version"], "2.0.1");
  std::string http = core["httpUrl"];
  // The address is built from the published port, so the test does not depend on which port the
  // core got.
  EXPECT_EQ(http, "http://127.0.0.1:" + std::to_string(core["port"].get<int>()));
  EXPECT_EQ(core["wsUrl"], "ws://127.0.0.1:" + std::to_string(core["port"].get<int>()));
  EXPECT_TRUE(core["lastExitCode"].is_null());
  EXPECT_FALSE(core["lastHealthyAt"].is_null());
  for (const char* svc : {"agent", "vision", "ui"}) {
    EXPECT_EQ(rt[svc]["status"], "READY") << svc;
    EXPECT_TRUE(rt[svc]["pid"].is_number()) << svc;
    // Only the core publishes an address; the optional children leave theirs null.
    EXPECT_TRUE(rt[svc]["httpUrl"].is_null()) << svc;
  }
  auto messages = log_messages();
  std::vector<std::string> tail;
  // Comparison starts at 41 %. If that message is missing, from equals end(), tail stays empty and
  // the comparison below fails.
  auto from = std::find(messages.begin(), messages.end(), "bootstrap progress 41% Runtime-Status wird geschrieben");
  for (auto it = from; it != messages.end(); ++it)
    if (it->rfind("bootstrap progress ", 0) == 0) tail.push_back(*it);
  EXPECT_EQ(
      tail,
      (std::vector<std::string>{
          "bootstrap progress 41% Runtime-Status wird geschrieben", "bootstrap progress 45% Core wird gestartet",
          "bootstrap progress 62% Core ist bereit", "bootstrap progress 68% Agent wird gestartet",
          "bootstrap progress 72% Agent Status wird geschrieben", "bootstrap progress 76% Vision wird gestartet",
          "bootstrap progress 80% Vision Status wird geschrieben", "bootstrap progress 88% Kioskfenster wird gestartet",
          "bootstrap progress 92% Kioskfenster Status wird geschrieben"}));

  // The children's environments.
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(dir / "vision.env"); }));
  auto core_env = read_text(dir / "core.env");
  auto vision_env = read_text(dir / "vision.env");
  // The line feeds on both sides pin the whole entry: a longer name ending in PELLORA_PORT or a
  // longer value would not match.
  EXPECT_NE(core_env.find("\nPELLORA_PORT=43120\n"), std::string::npos);
  EXPECT_NE(core_env.find("\nPELLORA_CORE_READY_FILE=" + (dir / "runtime/core.ready.json").string() + "\n"),
            std::string::npos)
      << core_env;
  // The core's address is unknown until it reports ready, so its own environment cannot contain
  // one. vision starts later and receives it.
  EXPECT_EQ(core_env.find("PELLORA_CORE_HTTP_URL="), std::string::npos);
  EXPECT_NE(vision_env.find("\nPELLORA_CORE_HTTP_URL=" + http + "\n"), std::string::npos);
  EXPECT_NE(vision_env.find("\nVITE_PELLORA_API_URL=" + http + "/api/v1\n"), std::string::npos);
  EXPECT_NE(vision_env.find("\nPELLORA_MODE=production\n"), std::string::npos);
  EXPECT_NE(vision_env.find("\nPELLORA_RUNTIME_INSTANCE_ID=" + rt["runtimeInstanceId"].get<std::string>() + "\n"),
            std::string::npos);

  ASSERT_TRUE(eventually([&] { return read_lines(order).size() == 4; }));  // all four are listening
  ::kill(program->pid(), SIGTERM);
  auto done = program->wait_exit(10s);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->exit_code, 0) << done->err;
  auto lines = read_lines(order);
  ASSERT_EQ(lines.size(), 8u);
  // The first four lines are start entries, whose order is not checked; the stops must run ui,
  // vision, agent, core.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end()),
            (std::vector<std::string>{"stop ui", "stop vision", "stop agent", "stop core"}));
  // Read again after the exit, because the earlier copy still holds the READY states.
  rt = runtime();
  for (const char* svc : {"core", "agent", "vision", "ui"}) EXPECT_EQ(rt[svc]["status"], "STOPPING") << svc;
  auto lock = pellora::platform::acquire_instance_lock(dir / "runtime/supervisor.lock");
  ASSERT_TRUE(lock);
  EXPECT_TRUE(lock->has_value());
}

TEST_F(SupervisorRun, KilledChildrenAreRestartedWithTheirCount) {
  env["PELLORA_CORE_COMMAND"] = fake("core");
  env["PELLORA_VISION_COMMAND"] = fake("vision");
  start();
  ASSERT_TRUE(runtime_reaches(status_is("vision", "READY")));
  // vision goes first, while the core is still untouched; killing the core afterwards also takes
  // vision down and brings it back.
  for (const char* svc : {"vision", "core"}) {
    int old_pid = runtime()[svc]["pid"];
    ::kill(old_pid, SIGKILL);
    // The RESTARTING state lasts for the back-off of 1 s, which gives the polling time to see it.
    // 137 is 128 + 9, the number of SIGKILL.
    ASSERT_TRUE(runtime_reaches([&](const Json& j) {
      return j[svc]["status"] == "RESTARTING" && j[svc]["lastExitCode"] == 137 && j[svc]["pid"].is_null();
    })) << svc;
    ASSERT_TRUE(runtime_reaches([&](const Json& j) {
      // vision must be READY as well: in the core's round it returns after the core, and the count
      // read after the loop needs the settled state.
      return j[svc]["status"] == "READY" && j[svc]["restartCount"] == 1 && j["vision"]["status"] == "READY";
    })) << svc;
    EXPECT_NE(runtime()[svc]["pid"], old_pid);
  }
  EXPECT_EQ(runtime()["vision"]["restartCount"], 1);  // a core restart does not count for vision
}

TEST_F(SupervisorRun, CrashLoopsEndFailedAtTheLimit) {
  env["PELLORA_RESTART_MAX_FAILURES"] = "2";
  env["PELLORA_CORE_COMMAND"] = fake("core");
  env["PELLORA_UI_COMMAND"] = fake("ui", "exit_after_ms=50 exit_code=4");
  start();
  // With a limit of 2 the first exit leads to one restart and the second is final, so the count
  // ends at 2.
  ASSERT_TRUE(runtime_reaches([](const Json& j) {
    return j["ui"]["status"] == "FAILED" && j["ui"]["restartCount"] == 2 && j["ui"]["lastExitCode"] == 4;
  }));
  EXPECT_EQ(runtime()["core"]["status"], "READY");
  // A zero wait just asks whether the program has ended. A failed optional child must not end the
  // supervisor.
  EXPECT_TRUE(program->wait_exit(0ms) == std::nullopt);  // still supervising
}

TEST_F(SupervisorRun, CoreCrashLoopLeavesOptionalChildrenStopped) {
  // With a limit of 1 the first core exit is already final, so no restart of the core or the agent
  // follows.
  env["PELLORA_RESTART_MAX_FAILURES"] = "1";
  env["PELLORA_CORE_COMMAND"] = fake("core", "exit_after_health=1 exit_code=9");
  env["PELLORA_AGENT_COMMAND"] = fake("agent");
  start();
  ASSERT_TRUE(runtime_reaches([](const Json& j) {
    return j["core"]["status"] == "FAILED" && j["core"]["lastExitCode"] == 9 && j["agent"]["status"] == "STOPPED";
  }));
}

// SIGKILL cannot be caught, so the supervisor has no chance to stop anything itself; the processes
// have to go without its help.
TEST_F(SupervisorRun, Sigkill9OfTheSupervisorLeavesNoChildOrGrandchild) {
  env["PELLORA_CORE_COMMAND"] = fake("core", "grandchild=" + (dir / "core-gc").string());
  // The agent's grandchild moves into a session of its own, so a signal to the agent's process
  // group would not reach it.
  env["PELLORA_AGENT_COMMAND"] = fake("agent", "grandchild=" + (dir / "agent-gc").string() + " grandchild_setsid=1");
  // This child ignores SIGTERM, so a polite stop request would leave it running.
  env["PELLORA_UI_COMMAND"] = fake("ui", "ignore_term=1");
  start();
  ASSERT_TRUE(runtime_reaches(status_is("ui", "READY")));
  Json rt = runtime();
  std::vector<pid_t> pids;
  for (const char* svc : {"core", "agent", "ui"}) pids.push_back(rt[svc]["pid"].get<pid_t>());
  for (const char* gc : {"core-gc", "agent-gc"}) {
    // atoi gives 0 for an empty text, so this waits until the grandchild's pid has been written.
    ASSERT_TRUE(eventually([&] { return std::atoi(read_text(dir / gc).c_str()) > 0; }));
    pids.push_back(std::atoi(read_text(dir / gc).c_str()));
  }
  ::kill(program->pid(), SIGKILL);
  ASSERT_TRUE(program->wait_exit(10s));
  // Polled, because the processes may end shortly after the supervisor does.
  EXPECT_TRUE(eventually([&] { return std::all_of(pids.begin(), pids.end(), process_gone); }, 5000ms));
}

TEST_F(SupervisorRun, AnEndingBySignalSaysWhy) {
  // A write to a pipe whose reader has gone ends a process silently unless it says so itself.
  env["PELLORA_CORE_COMMAND"] = fake("core");
  start();
  ASSERT_TRUE(runtime_reaches(status_is("core", "READY")));
  ::kill(program->pid(), SIGPIPE);
  auto done = program->wait_exit(10s);
  ASSERT_TRUE(done);
  // 128 plus the signal number, the same form as the 137 seen for a child ended by SIGKILL.
  EXPECT_EQ(done->exit_code, 128 + SIGPIPE);
  EXPECT_NE(done->err.find("pellora-supervisor failed: ended by signal PIPE\n"), std::string::npos) << done->err;
}

TEST_F(SupervisorRun, StartUpFailuresOfTheCoreAreFatalAndLeaveNothingRunning) {
  struct Case {
    std::string core;
    // A timeout of 0 makes the core that never reports ready fail at once; the other cases have 20
    // s and must fail for their own reason, well before that.
    std::string timeout;
    std::string message;
  } cases[] = {
      {fake("core", "ready=none grandchild=" + (dir / "gc").string()), "0",
       "pellora-supervisor failed: core did not become ready before timeout\n"},
      {fake("core", "ready=invalid"), "20", "column"},
      {fake("core", "ready=refuse"), "20",
       "pellora-supervisor failed: error sending request for url (http://127.0.0.1:"},
      {(dir / "missing core").string(), "20",
       "pellora-supervisor failed: failed to start core: No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    // Only the first case starts a grandchild. A leftover file would make later cases check its
    // old pid.
    std::filesystem::remove(dir / "gc");
    env["PELLORA_CORE_COMMAND"] = c.core;
    env["PELLORA_CORE_STARTUP_TIMEOUT_SECONDS"] = c.timeout;
    start();
    auto done = program->wait_exit(10s);
    ASSERT_TRUE(done) << c.core;
    EXPECT_EQ(done->exit_code, 1);
    EXPECT_EQ(done->err.rfind("pellora-supervisor failed: ", 0), 0u) << done->err;
    EXPECT_NE(done->err.find(c.message), std::string::npos) << done->err;
    Json core = runtime()["core"];
    // Checked only when a pid is on record, since a core that could not be started has no process
    // to look for.
    if (core["pid"].is_number()) {
      EXPECT_TRUE(eventually([&] { return process_gone(core["pid"].get<pid_t>()); }));
    }
    // An empty text gives 0 here and skips the check.
    if (auto gc = std::atoi(read_text(dir / "gc").c_str()); gc > 0) {
      EXPECT_TRUE(eventually([&] { return process_gone(gc); }));
    }
  }
}

TEST_F(SupervisorRun, OptionalStartFailureIsDegradedAndMismatchedPidOnlyNoted) {
  // The core reports a pid that is not its own. That is noted on stderr, and the core still
  // becomes READY.
  env["PELLORA_CORE_COMMAND"] = fake("core", "ready=wrongpid");
  env["PELLORA_UI_COMMAND"] = (dir / "no kiosk").string();
  // An empty command means the child is not run and stays STOPPED, unlike ui, whose missing
  // program gives DEGRADED.
  env["PELLORA_VISION_COMMAND"] = "";
  start();
  ASSERT_TRUE(runtime_reaches(status_is("ui", "DEGRADED")));
  Json rt = runtime();
  EXPECT_EQ(rt["core"]["status"], "READY");
  EXPECT_EQ(rt["ui"]["restartCount"], 1);
  EXPECT_EQ(rt["vision"]["status"], "STOPPED");
  auto err = program->stderr_so_far();
  EXPECT_NE(err.find("ui start failed: failed to start ui: No such file or directory (os error 2)\n"),
            std::string::npos)
      << err;
  // runtime.json carries the pid the supervisor started, not the reported one, which is 100000
  // higher: a supervised pid of 500 would be reported as 100500.
  int pid = rt["core"]["pid"];
  EXPECT_NE(err.find(fmt::format("core ready pid {} differs from supervised pid {}\n", pid + 100000, pid)),
            std::string::npos)
      << err;
}
