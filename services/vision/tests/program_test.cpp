// The vessa_vision program as the supervisor runs it.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "support/program_runner.h"
#include "support/scratch.h"
#include "test_vision_core.h"

namespace pellora::vision::testing {
namespace {

using nlohmann::json;
using pellora::testing::BackgroundProgram;
using pellora::testing::run_program;
using pellora::testing::ScratchDir;

// PELLORA_VISION_BIN is a macro the build has to define as the path of the program under test.
const std::filesystem::path kProgram = PELLORA_VISION_BIN;

// Parses each non-empty line as one JSON value. A line that isn't JSON makes json::parse throw,
// which fails the calling test, so stray text on standard output doesn't go unnoticed.
std::vector<json> json_lines(const std::string& text) {
  std::vector<json> out;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    // The last line may lack its newline and is still parsed. For "{}\n\n{}" the ends are 2, 3 and
    // 6: the empty line at 3 is skipped and two objects come out.
    if (end == std::string::npos) end = text.size();
    if (end > start) out.push_back(json::parse(text.substr(start, end - start)));
    start = end + 1;
  }
  return out;
}

// Runs the program once for each bad configuration and compares the whole of standard error, so an
// extra warning fails the test as much as a wrong message.
TEST(VisionProgram, FailuresEndWithStatusOneAndTheTextOnStandardError) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string err;
  };
  // The last two rows leave the transport unset. The exit-frames row has no secret either, yet
  // expects the number error, so the settings have to be parsed before the missing secret is
  // reported.
  const std::vector<Case> cases = {
      {{{"PELLORA_VISION_TRANSPORT", "stdout"}, {"PELLORA_VISION_MODE", "SLEEP"}}, "unknown vision mode: \"SLEEP\"\n"},
      {{{"PELLORA_VISION_TRANSPORT", "stdout"}, {"PELLORA_VISION_MOTION_FPS", "12abc"}},
       "PELLORA_VISION_MOTION_FPS: not a decimal number: \"12abc\"\n"},
      {{{"PELLORA_VISION_MOTION_EXIT_FRAMES", "1.5"}},
       "PELLORA_VISION_MOTION_EXIT_FRAMES: not a whole number: \"1.5\"\n"},
      {{}, "PELLORA_VISION_SECRET is not set: the core's vision socket needs the shared secret\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    ScratchDir dir;
    auto r = run_program(kProgram, dir.path(), c.env);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "") << "nothing is sent before the failure";
  }
}

// The real OpenCV provider on a machine without any camera.
TEST(VisionProgram, NoCameraOverStandardOutput) {
  // The expected events hold just for a machine without a camera, so a device node from
  // /dev/video0 to /dev/video9 skips the test.
  for (int i = 0; i < 10; ++i) {
    if (std::filesystem::exists("/dev/video" + std::to_string(i))) GTEST_SKIP() << "this machine has a camera";
  }
  ScratchDir dir;
  auto r = run_program(kProgram, dir.path(),
                       {{"PELLORA_VISION_TRANSPORT", "stdout"},
                        {"PELLORA_VISION_PROVIDER", "opencv"},
                        {"PELLORA_VISION_GESTURE_ENABLED", "0"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<json> events;
  std::vector<json> logs;
  // Events and log records share standard output. An object with a "type" key is taken as an event
  // and the rest as logs, and the order within each group is kept.
  for (auto& line : json_lines(r.out)) (line.contains("type") ? events : logs).push_back(line);
  std::vector<std::string> types;
  types.reserve(events.size());
  for (const auto& e : events) types.push_back(e["type"]);
  // Being an ASSERT, this also guards the indexing below, which relies on five events in this
  // order.
  ASSERT_EQ(types, (std::vector<std::string>{"vision.error", "vision.ready", "vision.camera.disconnected",
                                             "vision.health", "vision.camera.disconnected"}));
  EXPECT_EQ(events[0]["payload"],
            (json{{"code", "CAMERA_UNAVAILABLE"}, {"message", "camera unavailable: 0"}, {"cameraId", "0"}}));
  EXPECT_EQ(events[2]["payload"], (json{{"cameraId", "0"}}));
  EXPECT_EQ(events[3]["payload"],
            (json{{"status", "DEGRADED"}, {"cameraConnected", false}, {"mode", "MOTION_ONLY"}, {"cameraId", nullptr}}));
  // The two disconnect events differ: the earlier one names the camera, while the last has an
  // empty payload.
  EXPECT_EQ(events[4]["payload"], json::object());
  bool unavailable_logged = false;
  for (const auto& l : logs) {
    EXPECT_EQ(l["component"], "vision");
    unavailable_logged = unavailable_logged || l["message"] == "camera unavailable";
  }
  EXPECT_TRUE(unavailable_logged);
}

// With a gesture model present this system's recognizer cannot start: standard error stays quiet
// unless PELLORA_VISION_SUPPRESS_MEDIAPIPE_LOGS is "0".
TEST(VisionProgram, RecognizerLogsOnStandardErrorOnlyWhenNotSuppressed) {
  for (int i = 0; i < 10; ++i) {
    if (std::filesystem::exists("/dev/video" + std::to_string(i))) GTEST_SKIP() << "this machine has a camera";
  }
  struct Case {
    // nullopt leaves the variable out of the environment, a separate case from any value it could
    // be set to.
    std::optional<std::string> suppress;
    std::string err;
  };
  const std::string line = "gesture recognizer: no hand-landmark runtime is available on this system\n";
  // An unknown word such as "yes" suppresses just like "1"; "0" alone lets the line through.
  const std::vector<Case> cases = {{std::nullopt, ""}, {"1", ""}, {"yes", ""}, {"0", line}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suppress.value_or("(unset)"));
    ScratchDir dir;
    pellora::testing::write_text(dir.path() / "gesture.task", "PK model");
    std::map<std::string, std::string> env{
        {"PELLORA_VISION_TRANSPORT", "stdout"},
        {"PELLORA_VISION_PROVIDER", "opencv"},
        {"PELLORA_VISION_GESTURE_MODEL_PATH", (dir.path() / "gesture.task").string()}};
    if (c.suppress) env["PELLORA_VISION_SUPPRESS_MEDIAPIPE_LOGS"] = *c.suppress;
    auto r = run_program(kProgram, dir.path(), env);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, c.err);
    // The degraded message is expected on standard output in each case, so suppression must not
    // hide the failure itself.
    EXPECT_NE(r.out.find("gesture recognition degraded"), std::string::npos);
  }
}

// The program connected to a test core, and its stop by SIGTERM.
struct ConnectedProgram {
  // The member order matters: program's initialiser reads dir.path() and core.address(), so both
  // have to be built first. Destruction runs in reverse, so the program goes before the core and
  // directory it uses.
  ScratchDir dir;
  TestVisionCore core;
  BackgroundProgram program{
      kProgram, dir.path(), {{"PELLORA_CORE_VISION_WS", core.address()}, {"PELLORA_VISION_SECRET", "demo-secret-123"}}};
  // Sends SIGTERM and then waits up to 60 seconds for the exit. The result is optional, so callers
  // assert that it is there before reading it.
  std::optional<pellora::testing::ProgramResult> stop() {
    ::kill(program.pid(), SIGTERM);
    return program.wait_exit(std::chrono::seconds(60));
  }
};

TEST(VisionProgram, ConnectsWithTheSecretAndStopsOnSignal) {
  ConnectedProgram p;
  // Waiting for messages makes sure the connection exists before upgrades()[0] is read and the
  // signal is sent.
  ASSERT_TRUE(p.core.wait_messages(4));
  EXPECT_EQ(p.core.upgrades()[0].authorization, "Bearer demo-secret-123");
  auto r = p.stop();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_EQ(r->err, "");
  // The secret belongs in the authorization header and must not show up in the program's output.
  EXPECT_EQ(r->out.find("demo-secret-123"), std::string::npos);
}

// A template set of `people` people with 512 numbers each, written at full double precision (about
// 10.5 KB a person).
std::string template_set(int people) {
  // The JSON is put together as text, which fixes the number of digits and so the size. Ids run
  // from fi-0 upwards.
  std::string text = R"({"type":"vision.face.templates.set","payload":{"templates":[)";
  for (int p = 0; p < people; ++p) {
    if (p > 0) text += ',';
    text += R"({"faceIdentityId":"fi-)" + std::to_string(p) +
            R"(","modelVersion":"insightface-buffalo_m-v1","embedding":[)";
    for (int i = 0; i < 512; ++i) {
      if (i > 0) text += ',';
      // The sine's argument runs on from one person to the next (person 1 starts at 512), so the
      // vectors differ yet are the same on every run. The values stay within -0.25 and 0.25.
      text += fmt::format("{:.17g}", std::sin((p * 512 + i) * 0.37) * 0.25);
    }
    text += "]}";
  }
  return text + "]}}";
}

// A stop while a large template set is being parsed beside the event loop: the parse's end must not
// reach a loop that is gone.
TEST(VisionProgram, StopsCleanlyWhileATemplateSetIsParsed) {
  ConnectedProgram p;
  ASSERT_TRUE(p.core.wait_messages(4));
  std::string templates = template_set(1000);
  // The text has to be large for the parse to be still running when the signal arrives. This stops
  // the test early if the generator ever produces less.
  ASSERT_GT(templates.size(), std::size_t{10'000'000});
  p.core.send(templates);
  // The pong comes once the sidecar has read the whole set, which it then parses at once.
  ASSERT_TRUE(p.core.round_trip());
  auto r = p.stop();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_EQ(r->err, "") << "no sanitizer report";
  // The log line would mean that the parse had finished before the stop. The test then fails
  // instead of passing without having covered the overlap.
  EXPECT_EQ(r->out.find("face templates updated"), std::string::npos) << "the stop came after the parse";
}

}  // namespace
}  // namespace pellora::vision::testing
