#include "requests/request_handlers.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "child_fixture.h"
#include "splash/progress.h"

using namespace pellora::supervisor;
using namespace pellora::supervisor::testing;
using pellora::common::Json;
using namespace std::chrono_literals;

namespace {

// The loop with a ready core and a kiosk window running, as after start-up.
struct RequestFixture : LoopFixture {
  RequestFixture() {
    s.children.core = make_child_record(spec("core", ""));
    s.children.ui = make_child_record(spec("ui", ""));
  }
  fs::path runtime_file(const std::string& name) const { return dir / "runtime" / name; }
};

}  // namespace

using RestartRequestHandling = RequestFixture;

TEST_F(RestartRequestHandling, RefusedWithNothingStoppedWhileTheStartupWindowIsOpen) {
  ASSERT_TRUE(start_children());
  // The splash thread still holds its end of the channel.
  ProgressPair progress = make_progress_channel();
  s.progress = &progress.sender;
  s.startup_window_end_wait = 50ms;
  const pid_t core = s.children.core.child->pid, ui = s.children.ui->child->pid;
  const std::string before = read_text(runtime_file("runtime.json"));
  write_text(runtime_file("restart-request.json"), R"({"requestedAt":"1","reason":"update"})");

  auto decision = handle_requests(s);
  ASSERT_TRUE(decision) << decision.error().text;
  EXPECT_EQ(*decision, LoopDecision::Continue);
  EXPECT_EQ(read_text(runtime_file("runtime.json")), before);
  ASSERT_TRUE(s.children.core.child && s.children.ui->child);
  EXPECT_EQ(s.children.core.child->pid, core);
  EXPECT_EQ(s.children.ui->child->pid, ui);
  EXPECT_FALSE(process_gone(core));
  EXPECT_FALSE(process_gone(ui));
  EXPECT_FALSE(fs::exists(runtime_file("restart-request.json")));
  EXPECT_TRUE(fs::exists(runtime_file("restart-request.failed.json")));

  // Nothing is left for the loop to take up.
  ASSERT_TRUE(supervision_pass(s));
  EXPECT_EQ(read_text(runtime_file("runtime.json")), before);
}

TEST_F(RestartRequestHandling, ACarriedOutRequestThatCannotBeRemovedIsNeitherRefusedNorCarriedOutAgain) {
  ASSERT_TRUE(start_children());
  // No environment file in the install root: the reload keeps these.
  ScopedEnv root("PELLORA_INSTALL_ROOT", dir.path().string());
  ScopedEnv core_command("PELLORA_CORE_COMMAND", kFakeChild + " core");
  ScopedEnv ui_command("PELLORA_UI_COMMAND", kFakeChild + " ui");
  ScopedEnv no_agent("PELLORA_AGENT_COMMAND", std::nullopt);
  ScopedEnv no_vision("PELLORA_VISION_COMMAND", std::nullopt);
  ScopedEnv timeout("PELLORA_CORE_STARTUP_TIMEOUT_SECONDS", "600");
  std::vector<fs::path> removals;
  s.remove_request = [&](const fs::path& p) { removals.push_back(p); };
  const fs::path request = runtime_file("restart-request.json");
  write_text(request, R"({"requestedAt":"1","reason":"update"})");
  const pid_t first_core = s.children.core.child->pid;

  auto decision = handle_requests(s);
  ASSERT_TRUE(decision) << decision.error().text;
  ASSERT_TRUE(s.children.core.child);
  const pid_t second_core = s.children.core.child->pid;
  EXPECT_NE(second_core, first_core);
  EXPECT_EQ(runtime()["core"]["status"], "READY");
  EXPECT_EQ(runtime()["ui"]["status"], "READY");
  EXPECT_EQ(removals, std::vector<fs::path>{request});
  EXPECT_TRUE(fs::exists(request));
  EXPECT_FALSE(fs::exists(runtime_file("restart-request.failed.json")));

  // The same file is not carried out again.
  ASSERT_TRUE(handle_requests(s));
  EXPECT_EQ(s.children.core.child->pid, second_core);

  // A new request put in its place is, even one that bears the kept file's modification time to the
  // nanosecond (as a coarse clock, or a copy that keeps times, gives it).
  struct Case {
    const char* what;
    bool same_time;
  } cases[] = {{"new time", false}, {"same time", true}};
  pid_t core_before = second_core;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    struct stat kept {};
    ASSERT_EQ(::lstat(request.c_str(), &kept), 0);
    const fs::path writing = runtime_file("restart-request.writing");
    write_text(writing, R"({"requestedAt":"2","reason":"update"})");
    if (c.same_time) {
      const timespec times[2] = {kept.st_atim, kept.st_mtim};
      ASSERT_EQ(::utimensat(AT_FDCWD, writing.c_str(), times, 0), 0);
    }
    fs::rename(writing, request);
    ASSERT_TRUE(handle_requests(s));
    ASSERT_TRUE(s.children.core.child);
    EXPECT_NE(s.children.core.child->pid, core_before);
    core_before = s.children.core.child->pid;
  }
  EXPECT_EQ(removals.size(), 3u);
  EXPECT_FALSE(fs::exists(runtime_file("restart-request.failed.json")));

  // That one is kept in turn.
  ASSERT_TRUE(handle_requests(s));
  EXPECT_EQ(s.children.core.child->pid, core_before);
}
