// Restart, shutdown and apply-update requests handled by the real pellora-supervisor binary with
// fake children, end to end.
#include <sys/inotify.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include "overlay_crash.h"
#include "pellora/common/unique_fd.h"
#include "pellora/platform/instance_lock.h"
#include "pellora/testing/zip_writer.h"
#include "supervisor_run_fixture.h"

using namespace pellora::supervisor;
using namespace pellora::supervisor::testing;
using namespace std::chrono_literals;

namespace {

const char kRestartNotice067[] =
    "runtime restart requested: reason=update, target=Some(\"0.6.7\"), requested_at=1700000000\n";

// Counts the times a file in a folder is replaced by a rename, from the moment of construction.
// The kernel merges a queued event into an identical one before it (the rename cookie is not
// compared), so the closing of the temporary file is watched too: it comes between two renames.
class RenameCounter {
 public:
  RenameCounter(const fs::path& folder, std::string name)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(std::move(name)) {
    EXPECT_GE(::inotify_add_watch(fd_.get(), folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
  }
  // Reads every event queued so far and returns the total.
  int count() {
    alignas(inotify_event) char buf[64 * 1024];
    for (;;) {
      ssize_t n = ::read(fd_.get(), buf, sizeof buf);
      if (n <= 0) break;
      for (char* p = buf; p < buf + n;) {
        auto* ev = reinterpret_cast<inotify_event*>(p);
        if ((ev->mask & IN_MOVED_TO) && ev->len > 0 && name_ == ev->name) ++count_;
        p += sizeof(inotify_event) + ev->len;
      }
    }
    return count_;
  }

 private:
  pellora::common::UniqueFd fd_;
  std::string name_;
  int count_ = 0;
};

// The lines of the order file from line `from` on, with the process ids of "start" lines cut off.
std::vector<std::string> order_from(const fs::path& file, std::size_t from) {
  auto lines = read_lines(file);
  std::vector<std::string> out;
  for (std::size_t i = from; i < lines.size(); ++i) {
    std::string l = lines[i];
    if (l.rfind("start ", 0) == 0) l = l.substr(0, l.rfind(' '));
    out.push_back(l);
  }
  return out;
}

std::string shutdown_request(const std::string& extra = "") {
  return R"({"requestId":"r-1","requestedAt":"1700000000","actorUserId":"u-7","familyId":"f-1","reason":"user")" +
         extra + "}";
}

bool alive(pid_t pid) { return !process_gone(pid); }

// True once the order file holds `count` start lines of `name`: the child has set up its stop handler.
bool started_times(const fs::path& order, const std::string& name, std::size_t count) {
  auto lines = order_from(order, 0);
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), "start " + name)) >= count;
}

// A supervisor that an overlay started: not the test's child, so it is killed at the end of the test
// if it still runs.
struct NextSupervisor {
  std::optional<pid_t> pid;
  NextSupervisor() = default;
  NextSupervisor(const NextSupervisor&) = delete;
  NextSupervisor& operator=(const NextSupervisor&) = delete;
  ~NextSupervisor() {
    if (pid && !process_gone(*pid)) ::kill(*pid, SIGKILL);
  }
};

// Waits until a supervisor other than the one of `before` has written runtime.json with `service`
// READY, and notes its process id in `next`.
::testing::AssertionResult next_supervisor_ready(SupervisorRun& run, const Json& before, const char* service,
                                                 NextSupervisor& next) {
  Json rt;
  bool ready = eventually(
      [&] {
        rt = run.runtime();
        if (!rt.is_object() || rt["supervisorPid"] == before["supervisorPid"]) return false;
        next.pid = rt["supervisorPid"].get<pid_t>();
        return rt[service]["status"] == "READY";
      },
      20s);
  if (ready) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << rt.dump(2) << read_text(run.runtime_file("apply-update.failed.json"));
}

}  // namespace

TEST_F(SupervisorRun, RestartRequestReloadsTheEnvironmentFileWithOverrideAndStartsCountsAfresh) {
  auto order = dir / "order";
  auto core_env = dir / "core.env";
  env["PELLORA_CORE_COMMAND"] = fake("core", "order_file=" + order.string() + " dump_env=" + core_env.string());
  env["PELLORA_AGENT_COMMAND"] = fake("agent", "order_file=" + order.string());
  env["PELLORA_UI_COMMAND"] = fake("ui", "order_file=" + order.string());
  env["PELLORA_TEST_MARKER"] = "from-env";  // set before start-up: the first load keeps it
  write_text(dir / "data/config/launcher.env", "PELLORA_TEST_MARKER=first\nPELLORA_TEST_KEPT=kept\n"
                                               "PELLORA_TEST_VERSION_DIR={{version_dir}}\n");
  start();
  ASSERT_TRUE(runtime_reaches(status_is("ui", "READY")));
  ASSERT_TRUE(eventually([&] { return fs::exists(core_env); }));
  EXPECT_NE(read_text(core_env).find("\nPELLORA_TEST_MARKER=from-env\n"), std::string::npos);

  // One failure each for the core and the agent.
  for (const char* svc : {"core", "agent"}) {
    ::kill(runtime()[svc]["pid"].get<pid_t>(), SIGKILL);
    ASSERT_TRUE(runtime_reaches([&](const Json& j) {
      return j[svc]["restartCount"] == 1 && j["core"]["status"] == "READY" && j["agent"]["status"] == "READY" &&
             j["ui"]["status"] == "READY";
    })) << svc;
  }
  const Json before = runtime();
  // READY comes with the spawn; the restarted children may still be starting up.
  ASSERT_TRUE(eventually([&] { return started_times(order, "core", 2) && started_times(order, "agent", 2); }));

  // A new version is current, the file changes a value, drops one, adds vision and empties the ui.
  write_text(dir / "current.json", R"({"currentVersion":"0.6.7","previousVersion":"0.6.6"})");
  write_text(dir / "data/config/launcher.env",
             "PELLORA_TEST_MARKER=reloaded\nPELLORA_TEST_VERSION_DIR={{version_dir}}\n"
             "PELLORA_VISION_COMMAND=" +
                 fake("vision", "order_file=" + order.string()) + "\nPELLORA_UI_COMMAND=\n");
  fs::remove(core_env);
  drop_request("restart-request.json",
               R"({"requestedAt":"1700000000","reason":"update","targetVersion":"0.6.7","note":{"x":[1]}})");

  ASSERT_TRUE(eventually([&] { return !fs::exists(runtime_file("restart-request.json")); }))
      << program->stderr_so_far();
  // Removed only once the core is ready and the optional children have been started.
  Json rt = runtime();
  EXPECT_EQ(rt["core"]["status"], "READY");
  EXPECT_NE(rt["core"]["pid"], before["core"]["pid"]);
  for (const char* svc : {"core", "agent", "vision"}) {
    EXPECT_EQ(rt[svc]["status"], "READY") << svc;
    EXPECT_EQ(rt[svc]["restartCount"], 0) << svc;
    EXPECT_TRUE(rt[svc]["lastExitCode"].is_null()) << svc;
  }
  EXPECT_EQ(rt["ui"]["status"], "STOPPING");  // no longer configured: stopped, not started again
  EXPECT_EQ(rt["runtimeInstanceId"], before["runtimeInstanceId"]);
  EXPECT_FALSE(fs::exists(runtime_file("restart-request.failed.json")));
  EXPECT_TRUE(alive(program->pid()));

  auto err = program->stderr_so_far();
  EXPECT_NE(err.find(kRestartNotice067), std::string::npos) << err;
  EXPECT_EQ(err.find("failed"), std::string::npos) << err;
  EXPECT_TRUE(logged("bootstrap progress 45% Update-Neustart: Core wird gestartet"));

  ASSERT_TRUE(eventually([&] { return fs::exists(core_env); }));
  auto text = read_text(core_env);
  EXPECT_NE(text.find("\nPELLORA_TEST_MARKER=reloaded\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nPELLORA_TEST_KEPT=kept\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nPELLORA_TEST_VERSION_DIR=" + (dir / "versions/0.6.7").string() + "\n"), std::string::npos)
      << text;
  // Stops one after the other, then the core before the others. Agent and vision are started one
  // right after the other without waiting, so which of them records its start first is up to the
  // scheduler.
  const std::vector<std::string> expected{"stop ui",    "stop agent",  "stop core",
                                          "start core", "start agent", "start vision"};
  std::vector<std::string> tail;
  EXPECT_TRUE(eventually([&] {
    auto lines = order_from(order, 0);
    tail.assign(lines.end() - std::min(lines.size(), expected.size()), lines.end());
    if (tail.size() == expected.size() && tail[4] == "start vision" && tail[5] == "start agent") {
      std::swap(tail[4], tail[5]);
    }
    return tail == expected;
  })) << ::testing::PrintToString(tail);
  EXPECT_TRUE(process_gone(before["ui"]["pid"].get<pid_t>()));
}

TEST_F(SupervisorRun, ShutdownRequestStopsInOrderWritesFiveTimesAndEnds) {
  struct Case {
    bool all_four;
    std::vector<std::string> stops;
  } cases[] = {
      {false, {"stop core"}},
      {true, {"stop ui", "stop vision", "stop agent", "stop core"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.all_four ? "all four" : "core only");
    auto order = dir / (c.all_four ? "order-all" : "order-core");
    env["PELLORA_CORE_COMMAND"] = fake("core", "order_file=" + order.string());
    for (auto [svc, var] : {std::pair{"agent", "PELLORA_AGENT_COMMAND"}, std::pair{"vision", "PELLORA_VISION_COMMAND"},
                            std::pair{"ui", "PELLORA_UI_COMMAND"}}) {
      if (c.all_four) env[var] = fake(svc, "order_file=" + order.string());
      else env.erase(var);
    }
    start();
    ASSERT_TRUE(runtime_reaches(status_is(c.all_four ? "ui" : "core", "READY")));
    ASSERT_TRUE(eventually([&] { return read_lines(order).size() == c.stops.size(); }));
    const pid_t core_pid = runtime()["core"]["pid"];

    RenameCounter writes(dir / "runtime", "runtime.json");
    drop_request("shutdown-request.json", shutdown_request(R"(,"unknown":null)"));
    auto done = program->wait_exit(10s);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->exit_code, 0) << done->err;
    EXPECT_NE(done->err.find("runtime shutdown requested: request_id=r-1, reason=user, requested_at=1700000000, "
                             "actor=u-7\n"),
              std::string::npos)
        << done->err;
    EXPECT_EQ(writes.count(), 5);
    Json rt = runtime();
    for (const char* svc : {"core", "agent", "vision", "ui"}) EXPECT_EQ(rt[svc]["status"], "STOPPED") << svc;
    EXPECT_FALSE(fs::exists(runtime_file("shutdown-request.json")));
    EXPECT_FALSE(fs::exists(runtime_file("shutdown-request.failed.json")));
    EXPECT_EQ(order_from(order, c.stops.size()), c.stops);
    EXPECT_TRUE(eventually([&] { return process_gone(core_pid); }));
    auto lock = pellora::platform::acquire_instance_lock(dir / "runtime/supervisor.lock");
    ASSERT_TRUE(lock);
    EXPECT_TRUE(lock->has_value());
  }
}

TEST_F(SupervisorRun, RestartAndShutdownInOnePassRestartFirst) {
  auto order = dir / "order";
  env["PELLORA_CORE_COMMAND"] = fake("core", "order_file=" + order.string());
  // Both are there before the first pass.
  drop_request("restart-request.json", R"({"requestedAt":"5","reason":"update","targetVersion":null})");
  drop_request("shutdown-request.json", shutdown_request());
  start();
  auto done = program->wait_exit(15s);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->exit_code, 0) << done->err;
  auto restart = done->err.find("runtime restart requested: reason=update, target=None, requested_at=5\n");
  auto shutdown = done->err.find("runtime shutdown requested: request_id=r-1");
  ASSERT_NE(restart, std::string::npos) << done->err;
  ASSERT_NE(shutdown, std::string::npos) << done->err;
  EXPECT_LT(restart, shutdown);
  EXPECT_EQ(order_from(order, 0), (std::vector<std::string>{"start core", "stop core", "start core", "stop core"}));
  for (const char* f : {"restart-request.json", "shutdown-request.json", "restart-request.failed.json"}) {
    EXPECT_FALSE(fs::exists(runtime_file(f))) << f;
  }
  EXPECT_EQ(runtime()["core"]["status"], "STOPPED");
}

TEST_F(SupervisorRun, MalformedRequestsAreMovedToTheirFailedNamesAndChildrenKeepRunning) {
  write_text(dir / "release.zip", "not looked at");
  auto archive_missing = (dir / "missing.zip").string();
  struct Case {
    std::string file;
    std::string text;
    std::string notice;  // the failure line begins with this
  } cases[] = {
      {"restart-request.json", "\xEF\xBB\xBF{\"requestedAt\":\"1\",\"reason\":\"update\"}",
       "runtime restart request failed: "},
      // A second failure of the same kind replaces the first failed file.
      {"restart-request.json", R"({"requestedAt":1700000000,"reason":"update"})", "runtime restart request failed: "},
      {"restart-request.json", R"({"requestedAt":"1"})", "runtime restart request failed: "},
      {"restart-request.json", R"({"requestedAt":"1","reason":"a","reason":"b"})", "runtime restart request failed: "},
      {"restart-request.json", R"({"requestedAt":"1","reason":"update"} x)", "runtime restart request failed: "},
      {"restart-request.json", "{\"requestedAt\":\"1\",\"reason\":\"\xff\"}", "runtime restart request failed: "},
      {"shutdown-request.json", R"({"requestId":"r","requestedAt":"1","actorUserId":"u","reason":"x"})",
       "runtime shutdown request failed: "},
      {"shutdown-request.json", shutdown_request() + "\n}", "runtime shutdown request failed: "},
      {"apply-update-request.json",
       R"({"mode":"InPlaceOverlay","archivePath":")" + (dir / "release.zip").string() +
           R"(","targetVersion":"0.7.0","requestedAt":"1"})",
       "apply update request failed: unsupported apply update mode: InPlaceOverlay\n"},
      {"apply-update-request.json",
       R"({"mode":"inPlaceOverlay","archivePath":")" + archive_missing +
           R"(","targetVersion":"0.7.0","requestedAt":"1"})",
       "apply update request failed: update archive missing: " + archive_missing + "\n"},
      {"apply-update-request.json",
       R"({"mode":"inPlaceOverlay","archivePath":")" + (dir / "release.zip").string() +
           R"(","targetVersion":"../0.7.0","requestedAt":"1"})",
       "apply update request failed: "},
      {"apply-update-request.json",
       R"({"mode":"inPlaceOverlay","archivePath":")" + (dir / "release.zip").string() +
           R"(","targetVersion":"0.7.0","requestedAt":"1","supervisorPid":-1})",
       "apply update request failed: "},
      {"apply-update-request.json",
       R"({"mode":"inPlaceOverlay","archivePath":")" + (dir / "release.zip").string() +
           R"(","targetVersion":"0.7.0","requestedAt":"1"})",
       "apply update request failed: failed to start apply update process: " +
           (dir / "bin/pellora-apply-update").string() + ": No such file or directory\n"},
  };
  env["PELLORA_CORE_COMMAND"] = fake("core");
  env["PELLORA_UI_COMMAND"] = fake("ui");
  // A copy of the supervisor without the overlay helper beside it: even a sound request cannot start.
  fs::create_directories(dir / "bin");
  fs::copy_file(kBin, dir / "bin/pellora-supervisor");
  start(dir / "bin/pellora-supervisor");
  ASSERT_TRUE(runtime_reaches(status_is("ui", "READY")));
  const Json before = runtime();

  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + ": " + c.text);
    const std::size_t err_mark = program->stderr_so_far().size();
    fs::path failed = runtime_file(c.file.substr(0, c.file.size() - 5) + ".failed.json");
    drop_request(c.file, c.text);
    ASSERT_TRUE(eventually([&] { return !fs::exists(runtime_file(c.file)) && read_text(failed) == c.text; }))
        << program->stderr_so_far();
    ASSERT_TRUE(eventually([&] { return program->stderr_so_far().size() > err_mark; }));
    auto err = program->stderr_so_far().substr(err_mark);
    EXPECT_EQ(err.rfind(c.notice, 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.find("requested:"), std::string::npos) << err;
    // A refused request prepares no overlay; only the last case gets as far as starting it.
    if (c.notice.find("failed to start") == std::string::npos) {
      EXPECT_FALSE(fs::exists(runtime_file("apply-update.job.json")));
    }
  }
  // Nothing was stopped or restarted.
  Json rt = runtime();
  for (const char* svc : {"core", "ui"}) {
    EXPECT_EQ(rt[svc]["status"], "READY") << svc;
    EXPECT_EQ(rt[svc]["pid"], before[svc]["pid"]) << svc;
    EXPECT_TRUE(alive(rt[svc]["pid"].get<pid_t>())) << svc;
  }
  EXPECT_TRUE(program->wait_exit(0ms) == std::nullopt);
}

TEST_F(SupervisorRun, RequestsThatAreNoSmallRegularFilesAreMovedAsideWithoutStallingTheLoop) {
  write_text(dir / "restart.json", R"({"requestedAt":"1","reason":"update"})");
  struct Case {
    std::string file;
    std::function<void(const fs::path&)> plant;
    std::string reason;
  } cases[] = {
      {"restart-request.json", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "not a regular file"},
      {"shutdown-request.json", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "is a symbolic link"},
      {"restart-request.json", [&](const fs::path& p) { fs::create_symlink(dir / "restart.json", p); },
       "is a symbolic link"},
      {"apply-update-request.json", [](const fs::path& p) { write_text(p, std::string(70000, ' ')); },
       "larger than 65536 bytes"},
  };
  env["PELLORA_CORE_COMMAND"] = fake("core");
  env["PELLORA_UI_COMMAND"] = fake("ui");
  start();
  ASSERT_TRUE(runtime_reaches(status_is("ui", "READY")));
  const Json before = runtime();

  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + ": " + c.reason);
    const std::size_t err_mark = program->stderr_so_far().size();
    fs::path request = runtime_file(c.file);
    fs::path failed = runtime_file(c.file.substr(0, c.file.size() - 5) + ".failed.json");
    fs::remove(failed);
    c.plant(request);
    struct stat st;
    ASSERT_TRUE(eventually([&] { return ::lstat(request.c_str(), &st) != 0 && ::lstat(failed.c_str(), &st) == 0; }))
        << program->stderr_so_far();
    ASSERT_TRUE(eventually([&] { return program->stderr_so_far().size() > err_mark; }));
    auto err = program->stderr_so_far().substr(err_mark);
    EXPECT_NE(err.find(request.string() + ": " + c.reason + "\n"), std::string::npos) << err;
  }
  // The loop still runs: a killed child is started again, and nothing else was touched.
  const pid_t ui = before["ui"]["pid"].get<pid_t>();
  ::kill(ui, SIGKILL);
  ASSERT_TRUE(runtime_reaches([&](const Json& j) { return j["ui"]["status"] == "READY" && j["ui"]["pid"] != ui; }));
  EXPECT_EQ(runtime()["core"]["pid"], before["core"]["pid"]);
  EXPECT_TRUE(program->wait_exit(0ms) == std::nullopt);
}

TEST_F(SupervisorRun, ApplyUpdateOverlaysTheInstallRootAndStartsTheSupervisorAgain) {
  // The release: a new file, a merged folder, and top-level folders that must never be copied.
  const fs::path release_src = dir / "release-src";
  write_text(release_src / "VERSION", "0.7.0\n");
  write_text(release_src / "defaults/extra.txt", "new");
  write_text(release_src / "Data/config/launcher.env", "PELLORA_CORE_COMMAND=/bin/false\n");
  write_text(release_src / "RUNTIME/runtime.json", "{}");
  write_text(release_src / "logs/x.log", "x");
  auto zip = (dir / "release.zip");
  ASSERT_EQ(
      std::system(("cd '" + release_src.string() + "' && bsdtar --format zip -cf '" + zip.string() + "' *").c_str()),
      0);
  write_text(dir / "defaults/kept.txt", "old");

  auto order = dir / "order";
  env["PELLORA_CORE_COMMAND"] = fake("core", "order_file=" + order.string());
  env["PELLORA_AGENT_COMMAND"] = fake("agent", "order_file=" + order.string());
  start();
  ASSERT_TRUE(runtime_reaches(status_is("agent", "READY")));
  ASSERT_TRUE(eventually([&] { return started_times(order, "core", 1) && started_times(order, "agent", 1); }));
  const Json before = runtime();

  // Whatever happens below, no supervisor started by the overlay outlives the test.
  NextSupervisor next;

  drop_request("apply-update-request.json", R"({"mode":"inPlaceOverlay","archivePath":")" + zip.string() +
                                                R"(","targetVersion":"0.7.0","requestedAt":"1700000000"})");
  auto done = program->wait_exit(10s);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->exit_code, 0) << done->err;
  EXPECT_EQ(done->err.find("failed"), std::string::npos) << done->err;
  auto stops = order_from(order, 2);  // the next supervisor's children may follow
  stops.resize(std::min<std::size_t>(stops.size(), 2));
  EXPECT_EQ(stops, (std::vector<std::string>{"stop agent", "stop core"}));

  // The new supervisor writes its own runtime.json from the install root.
  ASSERT_TRUE(next_supervisor_ready(*this, before, "agent", next));
  Json rt = runtime();
  EXPECT_NE(rt["runtimeInstanceId"], before["runtimeInstanceId"]);
  EXPECT_EQ(rt["core"]["status"], "READY");

  EXPECT_EQ(read_text(dir / "VERSION"), "0.7.0\n");
  EXPECT_EQ(read_text(dir / "defaults/extra.txt"), "new");
  EXPECT_EQ(read_text(dir / "defaults/kept.txt"), "old");
  for (const char* skipped : {"Data", "data/config/launcher.env", "RUNTIME", "logs/x.log"}) {
    EXPECT_FALSE(fs::exists(dir / skipped)) << skipped;
  }
  EXPECT_FALSE(fs::exists(runtime_file("apply-update-request.json")));
  EXPECT_FALSE(fs::exists(runtime_file("apply-update-request.failed.json")));
  EXPECT_FALSE(fs::exists(runtime_file("apply-update.failed.json")));
  Json last = Json::parse(read_text(runtime_file("last-update.json")));
  EXPECT_EQ(last["targetVersion"], "0.7.0");
  EXPECT_EQ(last["archivePath"], zip.string());
  Json status = Json::parse(read_text(runtime_file("update-status.json")));
  EXPECT_EQ(status["phase"], "idle");
  EXPECT_EQ(status["currentVersion"], "0.7.0");
  EXPECT_EQ(status["updateAvailable"], false);

  // The new supervisor is not our child: end it with a shutdown request.
  drop_request("shutdown-request.json", shutdown_request());
  EXPECT_TRUE(eventually([&] { return process_gone(*next.pid); }, 10s));
  rt = runtime();
  for (const char* svc : {"core", "agent", "vision", "ui"}) EXPECT_EQ(rt[svc]["status"], "STOPPED") << svc;
}

TEST_F(SupervisorRun, RuntimeJsonUnwritableFailsRequestsBeforeAnyChildStops) {
  env["PELLORA_CORE_COMMAND"] = fake("core");
  env["PELLORA_UI_COMMAND"] = fake("ui");
  start();
  ASSERT_TRUE(runtime_reaches(status_is("ui", "READY")));
  const Json before = runtime();
  // A folder where the temporary file of runtime.json goes makes every write of it fail.
  fs::create_directories(runtime_file("runtime.tmp"));
  struct Case {
    std::string file;
    std::string text;
    std::string notice;
  } cases[] = {
      {"restart-request.json", R"({"requestedAt":"1","reason":"update"})", "runtime restart request failed: "},
      {"shutdown-request.json", shutdown_request(), "runtime shutdown request failed: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    fs::path failed = runtime_file(c.file.substr(0, c.file.size() - 5) + ".failed.json");
    drop_request(c.file, c.text);
    ASSERT_TRUE(eventually([&] { return !fs::exists(runtime_file(c.file)) && fs::exists(failed); }))
        << program->stderr_so_far();
    ASSERT_TRUE(eventually([&] { return program->stderr_so_far().find(c.notice) != std::string::npos; }))
        << program->stderr_so_far();
  }
  for (const char* svc : {"core", "ui"}) EXPECT_TRUE(alive(before[svc]["pid"].get<pid_t>())) << svc;
  EXPECT_TRUE(program->wait_exit(0ms) == std::nullopt);

  // Once runtime.json can be written again, a shutdown request ends it all.
  fs::remove(runtime_file("runtime.tmp"));
  drop_request("shutdown-request.json", shutdown_request());
  auto done = program->wait_exit(10s);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->exit_code, 0) << done->err;
  for (const char* svc : {"core", "ui"}) EXPECT_TRUE(eventually([&] { return process_gone(before[svc]["pid"]); }));
}

// A restart that fails once it has stopped the children is taken up by the loop as a core crash:
// the core is started again after its back-off (with the settings that held before, when the
// environment files could not be read again), or ends FAILED at the limit; runtime.json says which.
TEST_F(SupervisorRun, FailedRestartIsTakenUpByTheLoopAsACoreCrash) {
  auto order = dir / "order";
  env["PELLORA_CORE_COMMAND"] = fake("core", "order_file=" + order.string());
  env["PELLORA_AGENT_COMMAND"] = fake("agent");
  struct Case {
    std::string name;
    std::function<void()> break_it;
    std::function<void()> mend_it;
    std::string failure;
    std::function<bool(const Json&)> settled;
    std::size_t core_starts;  // by the restart and the loop
  } cases[] = {
      {"unreadable current.json", [&] { write_text(dir / "current.json", "{\"currentVersion\":"); },
       [&] { fs::remove(dir / "current.json"); }, "runtime restart request failed: ",
       [](const Json& j) {
         return j["core"]["status"] == "READY" && j["core"]["restartCount"] == 1 && j["agent"]["status"] == "READY";
       },
       1},
      // Each start runs out of time, and the core has ended by then: a failed start, then an exit,
      // counted each time.
      {"core that ends before it is ready",
       [&] {
         write_text(dir / "data/config/launcher.env",
                    "PELLORA_CORE_COMMAND=" +
                        fake("core", "order_file=" + order.string() + " ready=none " + "exit_after_ms=50 exit_code=3") +
                        "\nPELLORA_CORE_STARTUP_TIMEOUT_SECONDS=1\nPELLORA_RESTART_MAX_FAILURES=4\n");
       },
       [&] {
         write_text(dir / "data/config/launcher.env",
                    "PELLORA_CORE_COMMAND=" + fake("core", "order_file=" + order.string()) +
                        "\nPELLORA_CORE_STARTUP_TIMEOUT_SECONDS=20\n");
       },
       "runtime restart request failed: core did not become ready before timeout\n",
       [](const Json& j) {
         return j["core"]["status"] == "FAILED" && j["core"]["restartCount"] == 4 && j["core"]["lastExitCode"] == 3 &&
                j["core"]["pid"].is_null() && j["agent"]["status"] == "STOPPED" && j["agent"]["pid"].is_null();
       },
       2},
  };
  start();
  ASSERT_TRUE(runtime_reaches(status_is("agent", "READY")));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(eventually([&] { return started_times(order, "core", 1); }));
    const Json before = runtime();
    const std::size_t lines_before = read_lines(order).size();
    c.break_it();
    drop_request("restart-request.json", R"({"requestedAt":"1","reason":"update"})");
    ASSERT_TRUE(eventually([&] { return fs::exists(runtime_file("restart-request.failed.json")); }))
        << program->stderr_so_far();
    EXPECT_FALSE(fs::exists(runtime_file("restart-request.json")));
    EXPECT_NE(program->stderr_so_far().find(c.failure), std::string::npos) << program->stderr_so_far();
    Json last;
    ASSERT_TRUE(eventually(
        [&] {
          last = runtime();
          return last.is_object() && c.settled(last);
        },
        30s))
        << last.dump(2) << "\nstderr: " << program->stderr_so_far();
    for (const char* svc : {"core", "agent"}) EXPECT_TRUE(process_gone(before[svc]["pid"].get<pid_t>())) << svc;
    auto since = order_from(order, lines_before);
    EXPECT_EQ(std::count(since.begin(), since.end(), "start core"), c.core_starts) << ::testing::PrintToString(since);
    EXPECT_TRUE(program->wait_exit(0ms) == std::nullopt);
    fs::remove(runtime_file("restart-request.failed.json"));
    c.mend_it();
  }

  // A later request starts everything again, with counts from nothing.
  drop_request("restart-request.json", R"({"requestedAt":"2","reason":"update"})");
  ASSERT_TRUE(eventually([&] { return !fs::exists(runtime_file("restart-request.json")); }));
  EXPECT_FALSE(fs::exists(runtime_file("restart-request.failed.json"))) << program->stderr_so_far();
  ASSERT_TRUE(runtime_reaches([](const Json& j) {
    return j["core"]["status"] == "READY" && j["core"]["restartCount"] == 0 && j["agent"]["status"] == "READY";
  }));
}

TEST_F(SupervisorRun, RefusedOverlayStartsTheOldSupervisorAgain) {
  // The archive would replace a file, but one of its entries leaves the target folder.
  write_text(dir / "VERSION", "0.6.7\n");
  pellora::testing::write_zip(dir / "release.zip", {pellora::testing::ZipItem{.name = "VERSION", .data = "0.7.0\n"},
                                                    pellora::testing::ZipItem{.name = "../escaped", .data = "out"}});
  env["PELLORA_CORE_COMMAND"] = fake("core");
  start();
  ASSERT_TRUE(runtime_reaches(status_is("core", "READY")));
  const Json before = runtime();

  // Whatever happens below, no supervisor started by the overlay outlives the test.
  NextSupervisor next;

  drop_request("apply-update-request.json", R"({"mode":"inPlaceOverlay","archivePath":")" +
                                                (dir / "release.zip").string() +
                                                R"(","targetVersion":"0.7.0","requestedAt":"1"})");
  auto done = program->wait_exit(10s);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->exit_code, 0) << done->err;

  // A new supervisor runs the installation as it was.
  ASSERT_TRUE(next_supervisor_ready(*this, before, "core", next));
  EXPECT_EQ(read_text(dir / "VERSION"), "0.6.7\n");
  EXPECT_FALSE(fs::exists(runtime_file("escaped")));

  Json failure = Json::parse(read_text(runtime_file("apply-update.failed.json")));
  EXPECT_EQ(failure["targetVersion"], "0.7.0");
  EXPECT_EQ(failure["error"], "zip entry escapes target");
  Json status = Json::parse(read_text(runtime_file("update-status.json")));
  EXPECT_EQ(status["phase"], "failed");
  EXPECT_EQ(status["updateAvailable"], true);
  EXPECT_EQ(status["currentVersion"], "0.6.7");  // what is installed, not the version that failed
  EXPECT_EQ(status["targetVersion"], "0.7.0");
  EXPECT_EQ(status["error"], failure["error"]);
  EXPECT_FALSE(fs::exists(runtime_file("last-update.json")));
  // Kept under its failed name, so the new supervisor does not run the same failing overlay again.
  EXPECT_TRUE(fs::exists(runtime_file("apply-update-request.failed.json")));
  EXPECT_FALSE(fs::exists(runtime_file("apply-update-request.json")));

  // The new supervisor is not our child: end it with a shutdown request.
  drop_request("shutdown-request.json", shutdown_request());
  EXPECT_TRUE(eventually([&] { return process_gone(*next.pid); }, 10s));
}

namespace {

// An installation whose core is a script, and an overlay of it to 0.7.0 whose core script fails.
struct InterruptedOverlay {
  explicit InterruptedOverlay(SupervisorRun& run) : root(run.dir.path()) {
    write_text(root / "core.sh", "#!/bin/sh\nexec '" + kFake + "' core \"$@\"\n");
    ::chmod((root / "core.sh").c_str(), 0755);
    write_text(root / "app/a", "old a");
    write_text(run.runtime_file("last-update.json"), R"({"targetVersion":"0.6.9","appliedAt":"x","archivePath":"y"})");
    pellora::testing::write_zip(root / "release.zip",
                                {pellora::testing::ZipItem{.name = "core.sh", .data = "#!/bin/sh\nexit 7\n"},
                                 pellora::testing::ZipItem{.name = "app/a", .data = "new a"},
                                 pellora::testing::ZipItem{.name = "app/b", .data = "new b"}});
    write_text(run.runtime_file("apply-update-request.json"), "{}");
    job = {root,
           root / "release.zip",
           root / "pellora-supervisor",
           run.runtime_file("apply-update-request.json"),
           root / "runtime",
           "0.7.0",
           0};
    run.env["PELLORA_CORE_COMMAND"] = (root / "core.sh").string();
  }
  fs::path root;
  OverlayJob job;
};

}  // namespace

TEST_F(SupervisorRun, StartUpPutsBackAnInterruptedOverlayBeforeAnyChildStarts) {
  InterruptedOverlay update(*this);
  // Killed once the top-level files (the new core script among them) are in place.
  OverlayHooks killed = {.before_file = [](const fs::path& relative) -> pellora::common::Status {
    if (relative.begin()->string() == "app") kill_self();
    return {};
  }};
  ASSERT_TRUE(overlay_killed(update.job, killed));
  ASSERT_EQ(read_text(dir / "core.sh"), "#!/bin/sh\nexit 7\n");

  start();
  ASSERT_TRUE(runtime_reaches(status_is("core", "READY")));
  EXPECT_EQ(read_text(dir / "core.sh"), "#!/bin/sh\nexec '" + kFake + "' core \"$@\"\n");
  EXPECT_EQ(read_text(dir / "app/a"), "old a");
  EXPECT_FALSE(fs::exists(dir / "app/b"));
  EXPECT_FALSE(fs::exists(runtime_file(kOverlayBackupFolderName)));
  Json status = Json::parse(read_text(runtime_file("update-status.json")));
  EXPECT_EQ(status["phase"], "failed");
  EXPECT_EQ(status["error"], kOverlayInterruptedError);
  EXPECT_EQ(status["currentVersion"], "0.6.9");
  EXPECT_FALSE(fs::exists(runtime_file("apply-update-request.json")));
  EXPECT_TRUE(fs::exists(runtime_file("apply-update-request.failed.json")));
  EXPECT_TRUE(logged("an update that was interrupted has been put back; the installation is as before"));
}

TEST_F(SupervisorRun, StartUpWaitsForNoOverlayThatIsStillRunning) {
  InterruptedOverlay update(*this);
  HeldOverlay running(update.job);
  ASSERT_TRUE(running.held());
  auto refused = run_program(kBin, dir.path(), env);
  EXPECT_EQ(refused.exit_code, 1) << refused.err;
  EXPECT_NE(refused.err.find("pellora-supervisor failed: "), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("an update is being applied right now"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(runtime_file("runtime.json")));
  EXPECT_EQ(running.release(), 0);
  EXPECT_EQ(read_text(dir / "app/b"), "new b");
}

TEST_F(SupervisorRun, AStartOnAProgramFileThatIsPutBackGoesOnWithTheOldOne) {
  // The old supervisor: a script that notes that it ran.
  const fs::path ran = dir / "ran";
  const fs::path program = dir / "pellora-supervisor";
  write_text(program, "#!/bin/sh\necho old >> '" + ran.string() + "'\n");
  ::chmod(program.c_str(), 0755);
  InterruptedOverlay update(*this);
  pellora::testing::write_zip(dir / "release.zip",
                              {pellora::testing::ZipItem{.name = "pellora-supervisor", .data = "new"},
                               pellora::testing::ZipItem{.name = "app/a", .data = "new a"}});
  OverlayHooks killed = {.before_file = [](const fs::path& relative) -> pellora::common::Status {
    if (relative.begin()->string() == "app") kill_self();
    return {};
  }};
  ASSERT_TRUE(overlay_killed(update.job, killed));
  // The new version's supervisor, now in place, is this build's.
  fs::remove(program);
  std::error_code ec;
  fs::create_hard_link(kBin, program, ec);
  if (ec) fs::copy_file(kBin, program);

  auto result = run_program(program, dir.path(), env);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(read_text(ran), "old\n");
  EXPECT_EQ(read_text(program), "#!/bin/sh\necho old >> '" + ran.string() + "'\n");
  EXPECT_EQ(read_text(dir / "app/a"), "old a");
  EXPECT_EQ(Json::parse(read_text(runtime_file("update-status.json")))["error"], kOverlayInterruptedError);
  EXPECT_FALSE(fs::exists(runtime_file("runtime.json")));  // the new supervisor went no further
}
