// The kiosk shell's restart hand-off against the real pellora-supervisor with fake children.
#include "updater/restart_handoff.h"

#include "supervisor_run_fixture.h"

using namespace pellora::supervisor::testing;
using pellora::kiosk::updater::hand_off_restart;

namespace {

class HandOffToSupervisor : public SupervisorRun {
 protected:
  void SetUp() override {
    env["PELLORA_CORE_COMMAND"] = fake("core");
    env["PELLORA_UI_COMMAND"] = fake("ui");
    start();
    ASSERT_TRUE(runtime_reaches(status_is("ui", "READY")));
  }
};

}  // namespace

TEST_F(HandOffToSupervisor, SucceedsOnceTheSupervisorHasRestartedTheChildren) {
  write_text(dir / "current.json", R"({"currentVersion":"1.4.2","previousVersion":null})");
  const Json before = runtime();
  auto s = hand_off_restart(dir.path(), pellora::common::system_now());
  ASSERT_TRUE(s) << s.error().text << "\n" << program->stderr_so_far();

  // The request is gone only after the new children are up.
  Json rt = runtime();
  for (const char* svc : {"core", "ui"}) {
    EXPECT_EQ(rt[svc]["status"], "READY") << svc;
    EXPECT_NE(rt[svc]["pid"], before[svc]["pid"]) << svc;
    EXPECT_EQ(rt[svc]["restartCount"], 0) << svc;
  }
  EXPECT_FALSE(fs::exists(runtime_file("restart-request.json")));
  EXPECT_FALSE(fs::exists(runtime_file("restart-request.failed.json")));
  EXPECT_NE(program->stderr_so_far().find("runtime restart requested: reason=update, target=Some(\"1.4.2\"), "
                                          "requested_at="),
            std::string::npos)
      << program->stderr_so_far();
}

TEST_F(HandOffToSupervisor, ReturnsTheRefusalWhenTheSupervisorCannotRestart) {
  // The version record is unreadable, so reloading the environment files fails after the stop.
  write_text(dir / "current.json", "{\"currentVersion\":");
  auto s = hand_off_restart(dir.path(), pellora::common::system_now());
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().text, pellora::kiosk::updater::kRestartRefusedText);
  EXPECT_FALSE(fs::exists(runtime_file("restart-request.json")));
  auto refused = Json::parse(read_text(runtime_file("restart-request.failed.json")));
  EXPECT_EQ(refused["reason"], "update");
  EXPECT_TRUE(refused["targetVersion"].is_null());
  auto err = program->stderr_so_far();
  EXPECT_NE(err.find("runtime restart requested: reason=update, target=None, requested_at="), std::string::npos) << err;
  EXPECT_NE(err.find("runtime restart request failed: "), std::string::npos) << err;
  EXPECT_TRUE(program->wait_exit(std::chrono::milliseconds(0)) == std::nullopt);  // still supervising

  // Mended, the next hand-off is not taken for refused by the old failed file and starts it all again.
  write_text(dir / "current.json", R"({"currentVersion":"1.4.3","previousVersion":"1.4.2"})");
  auto again = hand_off_restart(dir.path(), pellora::common::system_now());
  ASSERT_TRUE(again) << again.error().text << "\n" << program->stderr_so_far();
  EXPECT_TRUE(
      runtime_reaches([](const Json& j) { return j["core"]["status"] == "READY" && j["ui"]["status"] == "READY"; }));
}
