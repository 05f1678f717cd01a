/*
 * Plays vision runs against a clock the tests drive, a sender that records events and cameras
 * built for the case, then checks the events, log lines, pauses and camera calls that remain.
 * RunFixture joins these parts around the mock camera, and CommandRun adds commands pushed during
 * the loop's pauses. A run stops when the camera gives no frame, when the clock reaches its pause
 * limit and Cancelled is thrown, or with an error. Many checks address events by position, so a
 * change to the start sequence shifts the indices they use.
 */
#include <gtest/gtest.h>

#include <opencv2/videoio.hpp>

#include "commands.h"
#include "vision_run.h"
#include "vision_test_support.h"

namespace pellora::vision::testing {
namespace {

// A mock camera whose frames run out after `frames` reads; reports what happened to it.
struct CameraLog {
  // The counts live outside the camera because the run owns the camera, and the test reads them
  // after the run.
  int closes = 0;
  int opens = 0;
};

class CountedCamera final : public CameraProvider {
 public:
  // The log is held by reference and must outlive the camera. Without a number of frames the
  // camera never runs out.
  CountedCamera(CameraLog& log, std::optional<int> frames) : log_(log), frames_left_(frames) {}
  std::vector<CameraDevice> list_devices() override { return inner_.list_devices(); }
  Status open_device(const std::optional<std::string>& id) override {
    // Counted before the inner camera answers, so a failed attempt to open would count as well.
    ++log_.opens;
    return inner_.open_device(id);
  }
  std::optional<Frame> read_frame() override {
    // The test looks at the value before the decrement: with 3 the reads see 3, 2 and 1 and give
    // frames, and the fourth sees 0 and gives none.
    if (frames_left_ && (*frames_left_)-- <= 0) return std::nullopt;
    return inner_.read_frame();
  }
  void close_device() override {
    ++log_.closes;
    inner_.close_device();
  }
  ProviderHealth health() const override { return inner_.health(); }

 private:
  CameraLog& log_;
  std::optional<int> frames_left_;
  MockCameraProvider inner_;
};

// Set frames and the clock's limits before calling run. With neither a frame count nor a pause
// limit, nothing here would bring a healthy run to its end.
struct RunFixture {
  DrivenClock clock;
  // The sender is built with the clock's address, so the clock has to be declared first.
  RecordingSender sent{&clock};
  CameraLog camera_log;
  std::optional<int> frames;
  VisionDeps deps() {
    VisionDeps d;
    d.clock = &clock;
    // The factory reads frames when the camera is made, so a value set after the fixture was built
    // still counts. The log is shared by the cameras made through it.
    d.make_camera = [this](const Settings&) { return std::make_unique<CountedCamera>(camera_log, frames); };
    return d;
  }
  // Runs until the camera runs out or `stop_after` pauses; a stop counts as a normal end here.
  Status run(CommandSource* commands = nullptr) {
    try {
      return run_to_end(run_vision(sent.sender(), commands, deps()));
    } catch (const Cancelled&) {
      // Because of this a successful status does not tell whether the camera ran out or the clock
      // stopped the run; tests that care look at the events or the pauses.
      return Status{};
    }
  }
};

// The payload of a plain health report. camera_id is a Json value and not a string so that a test
// can pass nullptr for a run without an open camera.
Json health(std::string status, bool connected, std::string mode, Json camera_id) {
  return Json{{"status", status}, {"cameraConnected", connected}, {"mode", mode}, {"cameraId", camera_id}};
}

TEST(VisionRun, MockStartSequenceAndHealthEveryTenSeconds) {
  CleanVisionEnv env;
  CapturedLines lines;
  RunFixture f;
  f.clock.stop_after = 16;  // 32 s of loop time at the default 2 s pause
  ASSERT_TRUE(f.run());

  auto types = f.sent.types();
  ASSERT_GE(types.size(), 4u);
  EXPECT_EQ(types[0], "vision.ready");
  EXPECT_EQ(f.sent.events[0].payload, (Json{{"mode", "MOTION_ONLY"}}));
  EXPECT_EQ(types[1], "vision.camera.connected");
  EXPECT_EQ(f.sent.events[1].payload, (Json{{"cameraId", "mock-camera-01"}, {"label", "Pellora Mock Camera"}}));
  auto reports = f.sent.of_type("vision.health");
  // At start, at the first cycle, then every 10 s: 1000, 1010, 1020, 1030.
  ASSERT_EQ(reports.size(), 5u);
  EXPECT_EQ(reports[0].at, reports[1].at) << "two reports in quick succession";
  // Starts at the third report, because the first two share one time and have no interval of ten
  // seconds between them.
  for (std::size_t i = 2; i < reports.size(); ++i) EXPECT_DOUBLE_EQ(reports[i].at - reports[i - 1].at, 10.0);
  for (const auto& r : reports) EXPECT_EQ(r.payload, health("READY", true, "MOTION_ONLY", "mock-camera-01"));
  // The 2 stands for the ready and the connected event.
  EXPECT_EQ(types.size(), 2u + reports.size()) << "nothing else, no motion on black frames";
  for (double p : f.clock.pauses) EXPECT_DOUBLE_EQ(p, 2.0);

  auto connected = lines.logs("camera connected");
  ASSERT_EQ(connected.size(), 1u);
  EXPECT_EQ(connected[0]["provider"], "mock");
  EXPECT_EQ(connected[0]["cameraId"], "mock-camera-01");
  EXPECT_EQ(f.camera_log.closes, 1) << "the camera is closed at the end";
}

TEST(VisionRun, CameraGoneEndsTheRunNormally) {
  CleanVisionEnv env;
  RunFixture f;
  f.frames = 3;
  auto status = f.run();
  ASSERT_TRUE(status) << status.error().text;
  ASSERT_FALSE(f.sent.events.empty());
  EXPECT_EQ(f.sent.events.back().type, "vision.camera.disconnected");
  // A camera lost while running is reported with an empty payload; one that failed to open is
  // reported with its id, as the tests without a camera show.
  EXPECT_EQ(f.sent.events.back().payload, Json::object());
  // Three frames make three full cycles with a pause each; the fourth read gives nothing and ends
  // the run before another pause.
  EXPECT_EQ(f.clock.pauses.size(), 3u);
  EXPECT_EQ(f.camera_log.closes, 1);
}

TEST(VisionRun, NoCameraSequence) {
  CleanVisionEnv env({{"PELLORA_VISION_PROVIDER", "opencv"}});
  CapturedLines lines;
  DrivenClock clock;
  RecordingSender sent(&clock);
  VisionDeps deps;
  deps.clock = &clock;
  // The real OpenCV provider is used with just its capture opener replaced. The fixed platform
  // name makes the choice of back ends independent of the machine that runs the test.
  deps.make_camera = [](const Settings& s) {
    // Nothing opens, at any index or back end.
    return std::make_unique<OpenCvCameraProvider>(
        s.camera_backend, [](const CaptureSource&, int) -> std::unique_ptr<Capture> { return nullptr; }, "linux");
  };
  auto status = run_to_end(run_vision(sent.sender(), nullptr, deps));
  ASSERT_TRUE(status) << status.error().text;
  // The first disconnected event belongs to the failed opening and the last to the read that gives
  // no frame. There is a single health report because the run ends before the first cycle would
  // send its own.
  ASSERT_EQ(sent.types(), (std::vector<std::string>{"vision.error", "vision.ready", "vision.camera.disconnected",
                                                    "vision.health", "vision.camera.disconnected"}));
  EXPECT_EQ(sent.events[0].payload,
            (Json{{"code", "CAMERA_UNAVAILABLE"}, {"message", "camera unavailable: 0"}, {"cameraId", "0"}}));
  EXPECT_EQ(sent.events[2].payload, (Json{{"cameraId", "0"}}));
  EXPECT_EQ(sent.events[3].payload, health("DEGRADED", false, "MOTION_ONLY", nullptr));
  EXPECT_EQ(sent.events[4].payload, Json::object());
  auto unavailable = lines.logs("camera unavailable");
  ASSERT_EQ(unavailable.size(), 1u);
  EXPECT_EQ(unavailable[0]["severity"], "error");
  EXPECT_EQ(unavailable[0]["provider"], "opencv");
  EXPECT_EQ(unavailable[0]["cameraId"], "0");
  EXPECT_EQ(unavailable[0]["error"], "camera unavailable: 0");
}

// Without a camera every connection searches once: the five listed indices, then the default camera,
// each through Video4Linux2 alone.
TEST(VisionRun, CameraSearchPerConnectionWithoutACamera) {
  CleanVisionEnv env({{"PELLORA_VISION_PROVIDER", "opencv"}});
  CapturedLines lines;
  DrivenClock clock;
  // The opener stores each attempt here by reference, so the vector has to outlive the runs.
  std::vector<std::pair<CaptureSource, int>> opens;
  VisionDeps deps;
  deps.clock = &clock;
  deps.make_camera = [&](const Settings& s) {
    return std::make_unique<OpenCvCameraProvider>(
        s.camera_backend,
        [&](const CaptureSource& source, int api) -> std::unique_ptr<Capture> {
          opens.emplace_back(source, api);
          return nullptr;
        },
        "linux");
  };
  const std::vector<std::pair<CaptureSource, int>> one_search = {
      {0, cv::CAP_V4L2}, {1, cv::CAP_V4L2}, {2, cv::CAP_V4L2}, {3, cv::CAP_V4L2}, {4, cv::CAP_V4L2}, {0, cv::CAP_V4L2}};
  for (int connection = 1; connection <= 2; ++connection) {
    SCOPED_TRACE(connection);
    // Without this the second round would compare twelve attempts with six. Clearing it shows that
    // a new connection makes a full search of its own.
    opens.clear();
    RecordingSender sent(&clock);
    ASSERT_TRUE(run_to_end(run_vision(sent.sender(), nullptr, deps)));
    EXPECT_EQ(opens, one_search);
  }
}

TEST(VisionRun, UnknownModeFailsBeforeAnythingIsSent) {
  // The names have to match exactly: a variable that is set but empty does not fall back to the
  // default, and lower case is not accepted.
  for (const char* mode : {"", "motion_only", "SLEEP"}) {
    SCOPED_TRACE(mode);
    CleanVisionEnv env({{"PELLORA_VISION_MODE", mode}});
    RunFixture f;
    // A wrongly accepted mode would otherwise run on without end; with the limit it ends normally
    // and fails the check below.
    f.clock.stop_after = 1;
    auto status = f.run();
    ASSERT_FALSE(status);
    EXPECT_NE(status.error().text.find("unknown vision mode"), std::string::npos);
    EXPECT_TRUE(f.sent.events.empty());
  }
}

TEST(VisionRun, ModeOffSendsOnlyHealth) {
  CleanVisionEnv env({{"PELLORA_VISION_MODE", "OFF"}});
  RunFixture f;
  f.clock.stop_after = 11;
  ASSERT_TRUE(f.run());
  EXPECT_EQ(f.sent.events[0].payload, (Json{{"mode", "OFF"}}));
  // Skips the ready and connected events, which are sent in this mode as well.
  for (std::size_t i = 2; i < f.sent.events.size(); ++i) {
    EXPECT_EQ(f.sent.events[i].type, "vision.health");
    EXPECT_EQ(f.sent.events[i].payload["mode"], "OFF");
  }
}

TEST(VisionRun, SendFailureEndsTheRunAndClosesTheCamera) {
  CleanVisionEnv env;
  RunFixture f;
  // The sends before it are ready, connected and the first health report, so the failure hits the
  // loop itself and not the start sequence.
  f.sent.fail_from = 4;  // the first cycle's health report
  ScriptedCommands commands;
  // Merely a backstop: if the failed send did not end the run, the limit would, and the status
  // would then be a success.
  f.clock.stop_after = 100;
  auto status = f.run(&commands);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().text, "connection closed");
  EXPECT_EQ(f.camera_log.closes, 1);
  EXPECT_TRUE(commands.stopped()) << "the command reader is stopped at the end";
}

TEST(VisionRun, LoopPause) {
  struct Case {
    double motion_fps;
    double gesture_fps;
    bool recognizer;
    double pause;
  };
  // The pause is one second divided by the higher rate, with the gesture rate counted only when
  // there is a recognizer: 0.5 and 5 give 1 / 5 = 0.2 with one and 1 / 0.5 = 2 without. Rates of
  // zero or less give 10 s, which is also the upper limit: 0.01 would ask for 100 s.
  const std::vector<Case> cases = {
      {0.5, 5, false, 2.0}, {0.5, 5, true, 0.2},  {0, 5, false, 10.0},    {0.5, 0, true, 2.0},
      {5, 0, false, 0.2},   {-3, -1, true, 10.0}, {0.01, 0, false, 10.0}, {100, 5, true, 0.01},
  };
  for (const auto& c : cases) {
    Settings s;
    s.motion_fps = c.motion_fps;
    s.gesture_fps = c.gesture_fps;
    EXPECT_DOUBLE_EQ(loop_pause_seconds(s, c.recognizer), c.pause);
  }
}

TEST(VisionRun, StdoutSenderWritesEnvelopeLinesInOrder) {
  CleanVisionEnv env({{"PELLORA_VISION_GESTURE_ENABLED", "0"}});
  CapturedLines lines;
  DrivenClock clock;
  VisionDeps deps;
  deps.clock = &clock;
  clock.stop_after = 1;
  // Called without RunFixture, which would turn the stop into a success, so the exception arrives
  // here.
  EXPECT_THROW(run_to_end(run_vision(stdout_sender("svc-9"), nullptr, deps)), Cancelled);
  auto all = lines.json();
  // Four events and one log line, captured from the same output.
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0]["type"], "vision.ready");
  EXPECT_EQ(all[0]["serviceId"], "svc-9");
  EXPECT_EQ(all[1]["type"], "vision.camera.connected");
  EXPECT_EQ(all[2]["message"], "camera connected") << "log lines interleave in the order produced";
  EXPECT_EQ(all[3]["type"], "vision.health");
  EXPECT_EQ(all[4]["type"], "vision.health");
}

// --- commands -----------------------------------------------------------------------------------

struct CommandRun {
  // A short loop pause, so that no periodic health report falls among the replies.
  CommandRun() : env({{"PELLORA_VISION_MOTION_FPS", "10"}}) {}
  // Declared first so that the settings are in place before the other members are built.
  CleanVisionEnv env;
  CapturedLines lines;
  RunFixture f;
  ScriptedCommands commands;
  // Sends `texts` as the core would, one per pause from the second pause on, then stops.
  void play(const std::vector<std::string>& texts) {
    // The texts are captured by value because the callback stays in the clock after play has
    // returned.
    f.clock.on_pause = [this, texts](std::size_t n) {
      if (n >= 1 && n <= texts.size()) commands.push_text(texts[n - 1]);
    };
    // One pause for each text and one more for the pause that carries none.
    f.clock.stop_after = texts.size() + 1;
    auto status = f.run(&commands);
    // A failed ASSERT returns from play alone, so the calling test still goes on to its own
    // checks.
    ASSERT_TRUE(status) << status.error().text;
  }
  // The events after the start sequence and the first cycle's health report.
  std::vector<SentEvent> replies() const {
    // Skips ready, connected and two health reports. At least these four events must have been
    // sent, or the range would start past its end.
    return std::vector<SentEvent>(f.sent.events.begin() + 4, f.sent.events.end());
  }
};

TEST(VisionCommands, StatusModeAndEnrollmentAreAnsweredWithHealth) {
  CommandRun r;
  // Six of the eight commands are answered. The unknown mode "off" and the text that is not JSON
  // get no reply, while the status request is answered in spite of its payload being an array.
  r.play(
      {R"({"type":"vision.status.request"})", R"({"type":"vision.mode.set","payload":{"mode":"OFF"}})",
       R"({"type":"vision.mode.set","payload":{"mode":"off"}})",
       R"({"type":"vision.enrollment.start","payload":{"sessionId":"s","modelVersion":"m","requiredPoses":["FRONTAL"]}})",
       R"({"type":"vision.enrollment.cancel"})", R"({"type":"vision.enrollment.cancel"})", R"(garbage)",
       R"({"type":"vision.status.request","payload":[]})"});
  std::vector<std::string> modes;
  for (const auto& e : r.replies()) {
    if (e.type == "vision.health") modes.push_back(e.payload["mode"]);
  }
  // While enrolling, the black frames of the mock camera show nobody: rejected once.
  auto rejected = r.f.sent.of_type("vision.enrollment.sample.rejected");
  ASSERT_EQ(rejected.size(), 1u);
  EXPECT_EQ(rejected[0].payload["reason"], "face_count_not_one");
  // The one event that is not a health report is the rejected sample.
  EXPECT_EQ(r.replies().size(), modes.size() + 1);
  // Cancelling leads to IDENTIFICATION and not back to the OFF that was set before the enrollment,
  // and a second cancel without a session is answered just the same.
  EXPECT_EQ(modes, (std::vector<std::string>{"MOTION_ONLY", "OFF", "ENROLLMENT", "IDENTIFICATION", "IDENTIFICATION",
                                             "IDENTIFICATION"}));
}

TEST(VisionCommands, TemplatesAreLoggedNotAnswered) {
  CommandRun r;
  r.play(
      {R"({"type":"vision.face.templates.set","payload":{"templates":[
      {"faceIdentityId":"fi-1","modelVersion":"m","embedding":[0.6171875,0.7868652]},
      {"faceIdentityId":"fi-2","modelVersion":"m","embedding":[1,0]}]}})",
       R"({"type":"vision.face.templates.set","payload":{"templates":[{"faceIdentityId":"x","modelVersion":"m","embedding":[]}]}})"});
  // The pause is short enough that no periodic report is due, so an empty list really means that
  // neither command was answered.
  EXPECT_TRUE(r.replies().empty());
  auto updated = r.lines.logs("face templates updated");
  ASSERT_EQ(updated.size(), 1u) << "the dropped command changes nothing";
  EXPECT_EQ(updated[0]["templateCount"], 2);
  // 0.6171875 is 79 / 128, which binary floating point holds exactly, so a logged embedding would
  // show these very digits and be found.
  for (const auto& line : r.lines.raw()) EXPECT_EQ(line.find("0.6171875"), std::string::npos) << "no embedding in logs";
}

TEST(VisionCommands, CameraListAndSelectWithTheMock) {
  CommandRun r;
  r.play({R"({"type":"vision.camera.list"})", R"({"type":"vision.camera.select","payload":{"cameraId":"cam-7"}})",
          R"({"type":"vision.camera.select","payload":{"cameraId":""}})"});
  auto replies = r.replies();
  // One reply to the list command and two, connected and health, to each of the two selections.
  ASSERT_EQ(replies.size(), 5u);
  EXPECT_EQ(replies[0].type, "vision.health");
  EXPECT_EQ(replies[0].payload,
            (Json{{"status", "READY"},
                  {"cameraConnected", true},
                  {"mode", "MOTION_ONLY"},
                  {"cameras", Json::array({Json{{"id", "mock-camera-01"}, {"label", "Pellora Mock Camera"}}})}}));
  EXPECT_EQ(replies[1].type, "vision.camera.connected");
  // An id that is not among the listed cameras is still opened, but there is no label for it.
  EXPECT_EQ(replies[1].payload, (Json{{"cameraId", "cam-7"}, {"label", nullptr}}));
  EXPECT_EQ(replies[2].payload, health("READY", true, "MOTION_ONLY", "cam-7"));
  // An empty id selects the default camera, with the id and label the run started with.
  EXPECT_EQ(replies[3].payload, (Json{{"cameraId", "mock-camera-01"}, {"label", "Pellora Mock Camera"}}));
  EXPECT_EQ(replies[4].payload, health("READY", true, "MOTION_ONLY", "mock-camera-01"));
  EXPECT_EQ(r.lines.logs("camera connected").size(), 3u);
  // One opening at the start and one for each selection.
  EXPECT_EQ(r.f.camera_log.opens, 3);
  EXPECT_EQ(r.f.camera_log.closes, 3) << "closed before each selection and at the end";
}

TEST(VisionCommands, FailedSelectionLeavesTheCameraClosedAndEndsTheRun) {
  CleanVisionEnv env({{"PELLORA_VISION_PROVIDER", "opencv"}});
  CapturedLines lines;
  DrivenClock clock;
  RecordingSender sent(&clock);
  ScriptedCommands commands;
  VisionDeps deps;
  deps.clock = &clock;
  deps.make_camera = [](const Settings& s) {
    // Camera 0 works; camera 3 does not exist.
    return std::make_unique<OpenCvCameraProvider>(
        s.camera_backend,
        [](const CaptureSource& source, int api) -> std::unique_ptr<Capture> {
          // A capture whose state is a single flag: it reads black frames while open, and
          // releasing it makes it closed for good.
          struct Cap final : Capture {
            bool ok;
            explicit Cap(bool ok) : ok(ok) {}
            bool is_opened() const override { return ok; }
            bool read(Frame& f) override {
              f = Frame(8, 8, CV_8UC3, cv::Scalar(0));
              return ok;
            }
            void release() override { ok = false; }
          };
          // A source that does not work yields a capture that is not open instead of the null
          // pointer used in the tests above, so the other form of failure is covered too.
          return std::make_unique<Cap>(source == CaptureSource(0) && api == cv::CAP_V4L2);
        },
        "linux");
  };
  clock.on_pause = [&](std::size_t n) {
    if (n == 1) commands.push_text(R"({"type":"vision.camera.select","payload":{"cameraId":"3"}})");
  };
  // A backstop for the case that the run goes on after the failed selection; the expected
  // disconnected event at the end would then be missing.
  clock.stop_after = 10;
  auto status = run_to_end(run_vision(sent.sender(), &commands, deps));
  ASSERT_TRUE(status) << status.error().text;
  // The first four events are the start sequence and the first cycle's report. The selection adds
  // the error, a disconnected event with the id and a degraded health report; the next read then
  // has no camera and adds the last one.
  EXPECT_EQ(sent.types(), (std::vector<std::string>{"vision.ready", "vision.camera.connected", "vision.health",
                                                    "vision.health", "vision.error", "vision.camera.disconnected",
                                                    "vision.health", "vision.camera.disconnected"}));
  EXPECT_EQ(sent.events[1].payload, (Json{{"cameraId", "0"}, {"label", "Camera 0"}}));
  EXPECT_EQ(sent.events[4].payload,
            (Json{{"code", "CAMERA_UNAVAILABLE"}, {"message", "camera unavailable: 3"}, {"cameraId", "3"}}));
  EXPECT_EQ(sent.events[5].payload, (Json{{"cameraId", "3"}}));
  EXPECT_EQ(sent.events[6].payload, health("DEGRADED", false, "MOTION_ONLY", nullptr));
  EXPECT_EQ(sent.events[7].payload, Json::object());
  EXPECT_EQ(lines.logs("camera unavailable").size(), 1u);
}

TEST(VisionCommands, ReaderFailureBecomesTheRunsFailure) {
  CleanVisionEnv env;
  RunFixture f;
  // The frames would let the run end normally, so the failed status can come only from the command
  // reader.
  f.frames = 4;
  ScriptedCommands commands;
  f.clock.on_pause = [&](std::size_t n) {
    if (n == 1) commands.fail("websocket read failed: connection reset");
  };
  auto status = f.run(&commands);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().text, "websocket read failed: connection reset");
}

TEST(VisionCommands, StreamEndIsNoFailure) {
  CleanVisionEnv env;
  RunFixture f;
  // The end of the command stream does not have to stop the loop, so the limited number of frames
  // makes sure that the run finishes.
  f.frames = 4;
  ScriptedCommands commands;
  f.clock.on_pause = [&](std::size_t n) {
    if (n == 1) commands.end();
  };
  EXPECT_TRUE(f.run(&commands));
}

}  // namespace
}  // namespace pellora::vision::testing
