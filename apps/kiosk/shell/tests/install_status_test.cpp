/*
 * Checks the install status record while an update is started, runs, fails or is refused. A
 * Fixture offers a signed release 2.0.0 from a local service and a context whose status cell the
 * tests read through get_update_install_status. start_update_install claims the cell, hands the
 * work to ctx.start_thread and returns, so a test must wait for the cell to settle before it looks
 * at the outcome. HeldThread takes the place of start_thread where a test has to look at the
 * running state before the work begins.
 */
#include <gtest/gtest.h>

#include <thread>

#include "support/release_fixtures.h"
#include "updater/install_pipeline.h"
#include "updater/install_status.h"
#include "updater/update_config.h"

using namespace pellora::kiosk::updater;
using namespace pellora::kiosk::updater::testing;
using namespace std::chrono_literals;

namespace {

const char* kIdle = R"({"status":"idle","phase":"Bereit","targetVersion":null,"error":null,"result":null})";

// A context whose background thread starts only when the test says so.
struct HeldThread {
  // Filled when the install is started. Until then it is empty, so release() must come after
  // start_update_install.
  std::function<void()> body;
  std::thread thread;
  // Returns success without running anything, so the caller believes the thread is up and the
  // status stays "running". The lambda keeps a pointer to this object, which must therefore
  // outlive any start made through ctx.
  void install(UpdaterContext& ctx) {
    ctx.start_thread = [this](std::function<void()> b) -> Status {
      body = std::move(b);
      return {};
    };
  }
  // To be called once for each object: assigning to a std::thread that is still joinable ends the
  // program.
  void release() { thread = std::thread(body); }
  // Destroying a joinable std::thread also ends the program. The tests declare HeldThread after
  // Fixture, so this join happens before the service and folder used by the work are destroyed.
  ~HeldThread() {
    if (thread.joinable()) thread.join();
  }
};

struct Fixture {
  ReleaseService service;
  ScratchDir dir;
  // Initialised from dir and service, so both must stay declared above it.
  UpdaterContext ctx = test_context(dir.path(), service.api_base());
  Ed25519Key key = generate_key();

  Fixture() {
    // The config holds the public half of the key that signs the release in the next statement.
    // The two must match for the install to succeed.
    EXPECT_TRUE(save_update_config(ctx, {service.latest_url(), true, "", key.public_base64()}));
    service.set_release(served_release(build_release("2.0.0", key)));
  }
  std::string status_json() { return to_json(get_update_install_status(ctx).value()).dump(); }
};

}  // namespace

TEST(InstallStatus, StartsIdle) {
  InstallStatusCell cell;
  EXPECT_EQ(to_json(cell.snapshot().value()).dump(), kIdle);
  EXPECT_EQ(to_json(process_install_status()->snapshot().value()).dump(), kIdle);
}

TEST(InstallStatus, BackgroundSuccess) {
  Fixture f;  // real detached thread
  ASSERT_TRUE(start_update_install(f.ctx));
  // Also keeps the fixture alive until the detached thread has finished the install, since that
  // thread uses its service and folder.
  ASSERT_TRUE(f.ctx.install_status->wait_until_settled(60s));
  auto s = get_update_install_status(f.ctx).value();
  EXPECT_EQ(s.status, "succeeded");
  EXPECT_EQ(s.phase, "Update wurde bereitgestellt");
  ASSERT_TRUE(s.result);
  EXPECT_EQ(s.targetVersion, s.result->version);
  EXPECT_EQ(s.result->version, "2.0.0");
  EXPECT_TRUE(s.result->staged);
  EXPECT_TRUE(s.result->restartRequired);
  EXPECT_EQ(s.error, std::nullopt);
}

TEST(InstallStatus, SecondStartWhileRunningIsRefused) {
  Fixture f;
  HeldThread held;
  held.install(f.ctx);
  ASSERT_TRUE(start_update_install(f.ctx));
  // The thread is held, so this state is stable and the whole record can be compared.
  EXPECT_EQ(
      f.status_json(),
      R"({"status":"running","phase":"Update wird vorbereitet","targetVersion":null,"error":null,"result":null})");
  auto second = start_update_install(f.ctx);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().text, "update installation already running");
  // A foreground install shares the same claim, so it is refused while the background one is
  // pending.
  auto foreground = install_update_now(f.ctx);
  ASSERT_FALSE(foreground);
  EXPECT_EQ(foreground.error().text, "update installation already running");
  held.release();
  ASSERT_TRUE(f.ctx.install_status->wait_until_settled(60s));
  EXPECT_EQ(get_update_install_status(f.ctx)->status, "succeeded");
}

TEST(InstallStatus, BackgroundStartRefusedDuringAForegroundInstall) {
  Fixture f;
  // Claims the cell without touching the visible record, which is why the status below is still
  // idle although a start is refused.
  ASSERT_TRUE(f.ctx.install_status->begin_foreground());
  auto s = start_update_install(f.ctx);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().text, "update installation already running");
  EXPECT_EQ(f.status_json(), kIdle);
  f.ctx.install_status->end_foreground();
  // Once the foreground claim is given back, the cell can be claimed again.
  EXPECT_TRUE(f.ctx.install_status->begin_background());
}

TEST(InstallStatus, FailureClearsTargetAndANewStartClearsTheError) {
  Fixture f;
  ServedRelease r = served_release(build_release("2.0.0", f.key));
  // Takes the checksum file out of the release, so the install stops with a known error.
  std::erase_if(r.assets, [](const ServedAsset& a) { return a.name.ends_with(".sha256"); });
  f.service.set_release(r);
  ASSERT_TRUE(start_update_install(f.ctx));
  ASSERT_TRUE(f.ctx.install_status->wait_until_settled(60s));
  EXPECT_EQ(
      f.status_json(),
      R"({"status":"failed","phase":"Update fehlgeschlagen","targetVersion":null,"error":"sha256 asset missing","result":null})");
  // Holding the second run gives time to see "running" with the old error gone. With a real thread
  // it could have failed again already.
  HeldThread held;
  held.install(f.ctx);
  ASSERT_TRUE(start_update_install(f.ctx));
  auto s = get_update_install_status(f.ctx).value();
  EXPECT_EQ(s.status, "running");
  EXPECT_EQ(s.error, std::nullopt);
  held.release();
  // The release still has no checksum, so only the end of the run is awaited and its outcome is
  // not checked.
  ASSERT_TRUE(f.ctx.install_status->wait_until_settled(60s));
}

TEST(InstallStatus, ThreadThatCannotStartLeavesAFailedRecord) {
  Fixture f;
  // Stands for a system that cannot create a thread. The error must reach the caller and also be
  // stored in the record, because the claim was made before the thread was requested.
  f.ctx.start_thread = [](const std::function<void()>&) -> Status {
    return pellora::common::fail(Error::message("failed to start the update thread: Resource temporarily unavailable"));
  };
  auto s = start_update_install(f.ctx);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().text, "failed to start the update thread: Resource temporarily unavailable");
  auto status = get_update_install_status(f.ctx).value();
  EXPECT_EQ(status.status, "failed");
  EXPECT_EQ(status.phase, "Update fehlgeschlagen");
  EXPECT_EQ(status.error, s.error().text);
  // Nothing says "running" any more: the next start is accepted.
  HeldThread held;
  held.install(f.ctx);
  EXPECT_TRUE(start_update_install(f.ctx));
  held.release();
  ASSERT_TRUE(f.ctx.install_status->wait_until_settled(60s));
}

// A phase given with nullopt keeps the target already known, so 1.2.0 survives the verification
// phase. Setting a phase does not change the status, which stays idle because nothing claimed the
// cell.
TEST(InstallStatus, PhasesKeepOrSetTheTarget) {
  InstallStatusCell cell;
  cell.set_phase("GitHub-Release wird geprueft", std::nullopt);
  EXPECT_EQ(cell.snapshot()->targetVersion, std::nullopt);
  cell.set_phase("Release wird geladen", "1.2.0");
  cell.set_phase("Archiv wird verifiziert", std::nullopt);
  auto s = cell.snapshot().value();
  EXPECT_EQ(s.phase, "Archiv wird verifiziert");
  EXPECT_EQ(s.targetVersion, "1.2.0");
  EXPECT_EQ(s.status, "idle");
}

TEST(InstallStatus, DamagedLock) {
  Fixture f;
  f.ctx.install_status->poison();
  // Both reading the status and starting an install must report the damaged lock.
  for (const auto& r : {get_update_install_status(f.ctx).error(), start_update_install(f.ctx).error()}) {
    EXPECT_EQ(r.text, "poisoned lock: another task failed inside");
  }
  set_install_phase(f.ctx, "Release wird geladen", "1.0.0");  // silently nothing
  f.ctx.install_status->finish(StagedUpdate{true, "1", "/x", true});
  // Still an error after set_install_phase and finish, so neither call repairs the cell.
  EXPECT_FALSE(get_update_install_status(f.ctx));
}
