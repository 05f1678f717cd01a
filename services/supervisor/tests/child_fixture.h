// Fixtures for tests that start fake children in process: a scratch folder, a child keeper, and the
// launch settings and runtime state the children are started with.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "children/core_start.h"
#include "children/supervision_loop.h"
#include "pellora/common/json_strict.h"
#include "test_support.h"

namespace pellora::supervisor::testing {

inline const std::string kFakeChild = PELLORA_FAKE_CHILD_BIN;

struct ChildFixture : ::testing::Test {
  ScratchDir dir;
  std::optional<pellora::platform::ChildKeeper> keeper{pellora::platform::ChildKeeper::start("").value()};
  ChildLaunch launch{supervisor_paths_from(dir / "runtime", dir / "data", dir / "logs"), "rid", "iid", &*keeper,
                     std::chrono::milliseconds(500)};
  RuntimeState state = make_runtime_state("iid", "rid", pellora::common::system_now());

  // A record for the fake child run with `args` (its name first).
  ChildRecord record(std::string name, const std::string& args) {
    return make_child_record(ChildSpec{std::move(name), split_command_line(kFakeChild + " " + args)});
  }
  // The fake child run as `name` with `args`.
  ChildSpec spec(const std::string& name, const std::string& args) {
    return ChildSpec{name, split_command_line(kFakeChild + " " + name + " " + args)};
  }
  pellora::common::Json runtime() { return pellora::common::Json::parse(read_text(dir / "runtime/runtime.json")); }
};

// The loop's state around the children of ChildFixture, on fake time; whatever still runs is stopped
// at the end.
struct LoopFixture : ChildFixture {
  FakeTime time;
  Supervision s;

  LoopFixture() {
    s.launch = launch;
    s.state = state;
    s.shutdown_flag = pellora::platform::make_shutdown_flag();
    s.clocks = time.clocks();
    s.config.restart = RestartPolicy{3, 120, 30};
    // Fake time runs about 50 times faster than real time here: a long timeout leaves a slow
    // (sanitized, loaded) machine enough real time for the fake core to come up.
    s.config.core_startup_timeout_seconds = 600;
    s.wait_for_exit = [](std::chrono::milliseconds, std::span<const int>) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
  }
  ~LoopFixture() override {
    for (auto* slot : {&s.children.agent, &s.children.vision, &s.children.ui})
      if (*slot) stop_child(**slot, std::chrono::milliseconds(100));
    stop_child(s.children.core, std::chrono::milliseconds(100));
  }
  // Starts the core, waits until it is ready, then starts the configured optional children.
  ::testing::AssertionResult start_children() {
    auto ready = start_core_and_wait(s.children.core, s.launch, s.state, s.config.core_startup_timeout_seconds,
                                     s.clocks);
    if (!ready) return ::testing::AssertionFailure() << ready.error().text;
    s.core_endpoints = *ready;
    if (auto started = start_optional_children(s); !started)
      return ::testing::AssertionFailure() << started.error().text;
    return ::testing::AssertionSuccess();
  }
  // Runs passes until `done` holds (at most about ten seconds).
  bool passes_until(const std::function<bool()>& done) {
    for (int i = 0; i < 2000; ++i) {
      auto r = supervision_pass(s);
      EXPECT_TRUE(r) << (r ? "" : r.error().text);
      if (!r || *r) return false;
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
};

}  // namespace pellora::supervisor::testing
