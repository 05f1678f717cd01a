// Vision runs with motion, faces and enrollment: the mock camera replays prepared frames.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "face_detection.h"
#include "face_embedding.h"
#include "face_fixtures.h"
#include "vision_run.h"
#include "vision_test_support.h"

namespace pellora::vision::testing {
namespace {

// Plays its frames once, then gives none (the run ends as if the camera were unplugged).
class ScriptedCamera final : public CameraProvider {
 public:
  // The frames are served from the camera's own vector, and next_ is not reset by opening or
  // closing: a reopened camera goes on after the last frame it gave.
  explicit ScriptedCamera(std::vector<Frame> frames) : frames_(std::move(frames)) {}
  std::vector<CameraDevice> list_devices() override { return {{kMockCameraId, kMockCameraLabel}}; }
  Status open_device(const std::optional<std::string>&) override {
    open_ = true;
    return {};
  }
  std::optional<Frame> read_frame() override {
    // Once next_ reaches the size, further reads keep returning nothing, so the number of frames
    // bounds the length of a run.
    if (!open_ || next_ >= frames_.size()) return std::nullopt;
    return frames_[next_++];
  }
  void close_device() override { open_ = false; }
  ProviderHealth health() const override {
    return {open_, "mock", open_ ? std::optional<std::string>(kMockCameraId) : std::nullopt};
  }

 private:
  std::vector<Frame> frames_;
  std::size_t next_ = 0;
  bool open_ = false;
};

// The n entries are copies of one cv::Mat and share its pixels, so a write into one of them would
// show in the others.
std::vector<Frame> repeat(const Frame& f, int n) { return std::vector<Frame>(static_cast<std::size_t>(n), f); }

// Lets a test write its film as a sum of stretches. Taking the left side by value lets a chain of
// additions hand one growing vector along instead of copying it at each step.
std::vector<Frame> operator+(std::vector<Frame> a, const std::vector<Frame>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct FaceRun {
  explicit FaceRun(std::initializer_list<std::pair<std::string, std::string>> vars = {}) : env(vars) {
    // Ten cycles a second of loop time.
    env.set({{"PELLORA_VISION_MOTION_FPS", "10"}});
  }
  // Must come before the run, which takes its settings from the environment set here. The
  // constructor sets the frame rate after the caller's variables, so it wins over a value given by
  // the test.
  CleanVisionEnv env;
  CapturedLines lines;
  // Declared before the sender, which is built with its address and so needs it to live longer.
  DrivenClock clock;
  RecordingSender sent{&clock};
  ScriptedCommands commands;
  // Open to changes by a test before run is called; run itself overwrites the clock and the camera
  // factory and leaves the other entries alone.
  VisionDeps deps;
  // The run's SendEvent; none: the recorder's.
  SendEvent send;
  // Plays the frames through one complete vision run and returns its status. The keys of
  // commands_at are pause numbers as the clock counts them; the texts under one key are pushed in
  // their order during that pause.
  Status run(std::vector<Frame> frames, const std::map<std::size_t, std::vector<std::string>>& commands_at = {}) {
    deps.clock = &clock;
    // The captured vector is const inside the lambda, so a camera gets a copy of it and the
    // factory could be called again.
    deps.make_camera = [frames = std::move(frames)](const Settings&) {
      return std::make_unique<ScriptedCamera>(frames);
    };
    // The callback stays in the clock after this function has returned, so it holds its own copy
    // of the command table.
    clock.on_pause = [this, commands_at](std::size_t n) {
      if (auto it = commands_at.find(n); it != commands_at.end()) {
        for (const auto& text : it->second) commands.push_text(text);
      }
    };
    return run_to_end(run_vision(send ? send : sent.sender(), &commands, deps));
  }
};

Frame grey(int value) { return Frame(180, 320, CV_8UC3, cv::Scalar(value, value, value)); }

// Half of the picture changes: 160 of 320 columns over the full height of 180 rows. That is where
// the motion area of about 0.5 in the motion test comes from.
Frame moved() {
  Frame f = grey(100);
  f(cv::Rect(0, 0, 160, 180)).setTo(cv::Scalar(230, 230, 230));
  return f;
}

TEST(VisionRunMotion, StartedAndEndedWithHysteresis) {
  FaceRun r;
  // Background, three moving cycles, then still ones; later moving again.
  auto status = r.run(repeat(grey(100), 2) + repeat(moved(), 3) + repeat(grey(100), 12));
  ASSERT_TRUE(status) << status.error().text;
  auto started = r.sent.of_type("vision.motion.started");
  auto ended = r.sent.of_type("vision.motion.ended");
  ASSERT_EQ(started.size(), 1u);
  ASSERT_EQ(ended.size(), 1u);
  // The tolerance leaves room for the detector's treatment of the edge between the changed and the
  // unchanged half.
  EXPECT_NEAR(started[0].payload["motionArea"].get<double>(), 0.5, 0.05);
  auto started_line = r.lines.logs("motion started");
  ASSERT_EQ(started_line.size(), 1u);
  double area = started[0].payload["motionArea"].get<double>();
  // The event carries the area as measured and the log line the same number rounded to four
  // decimals: 0.50347 would become 5034.7, then 5035, then 0.5035.
  EXPECT_EQ(started_line[0]["motionArea"].get<double>(), std::nearbyint(area * 1e4) / 1e4);
  EXPECT_EQ(r.lines.logs("motion ended").size(), 1u);
}

TEST(VisionRunMotion, ModeOffHoldsTheMotionState) {
  FaceRun r;
  // Motion starts at the fifth frame; OFF comes before any still cycle and stays to the end.
  auto status = r.run(repeat(grey(100), 2) + repeat(moved(), 3) + repeat(grey(100), 15),
                      {{5, {R"({"type":"vision.mode.set","payload":{"mode":"OFF"}})"}}});
  ASSERT_TRUE(status) << status.error().text;
  // One started event proves that the command did not come too early; otherwise the missing ended
  // event would show nothing.
  EXPECT_EQ(r.sent.of_type("vision.motion.started").size(), 1u);
  // In the test above 12 still frames are enough for the ended event, so its absence after 15 is
  // due to the mode and not to a short run.
  EXPECT_TRUE(r.sent.of_type("vision.motion.ended").empty()) << "no ended event while OFF";
}

TEST(VisionRunFaces, IdentifiedUnknownAndRepeats) {
  // The template the core would have built from this person's samples.
  auto detector = HaarFaceDetector::create(find_haar_cascade());
  ASSERT_TRUE(detector);
  // The version has to equal the modelVersion in the templates below, because a template of
  // another model is skipped and not compared.
  MockFaceEmbedder embedder("insightface-buffalo_m-v1");
  FaceEmbeddingPipeline pipeline(**detector, embedder);
  auto enrolled = pipeline.process(face_frame("face-a.png"));
  ASSERT_TRUE(enrolled && enrolled->embeddings.size() == 1);
  Json templates = {{"type", "vision.face.templates.set"},
                    {"payload",
                     {{"templates", Json::array({Json{{"faceIdentityId", "fi-anna"},
                                                      {"modelVersion", "insightface-buffalo_m-v1"},
                                                      {"embedding", enrolled->embeddings[0].vector}}})}}}};

  FaceRun r;
  Frame a = face_frame("face-a.png"), b = face_frame("face-b.png"), empty = grey(128);
  // 0.1 s a cycle: 25 cycles of A (2.5 s), 15 of B, 5 of nobody, 5 of A.
  auto status = r.run(repeat(a, 2) + repeat(a, 25) + repeat(b, 15) + repeat(empty, 5) + repeat(a, 5),
                      {{1, {templates.dump(), R"({"type":"vision.mode.set","payload":{"mode":"IDENTIFICATION"}})"}}});
  ASSERT_TRUE(status) << status.error().text;

  // Only the two face events are kept, in the order sent, so health reports and motion events do
  // not disturb the comparison.
  std::vector<std::string> faces;
  for (const auto& e : r.sent.events) {
    if (e.type == "vision.face.identified") faces.emplace_back("A");
    if (e.type == "vision.face.unknown") faces.emplace_back("unknown");
  }
  // The run has 52 frames, about 5.2 s, so it lies wholly inside the 10 s. Each stretch of a face
  // therefore gives one event, yet the last A is reported again, since B and the empty view came
  // between.
  EXPECT_EQ(faces, (std::vector<std::string>{"A", "unknown", "A"})) << "repeats within 10 s are suppressed";
  auto identified = r.sent.of_type("vision.face.identified");
  ASSERT_FALSE(identified.empty());
  EXPECT_EQ(identified[0].payload["candidates"][0]["faceIdentityId"], "fi-anna");
  // The template was made from the very picture that is shown, so the similarity has to be almost
  // 1.
  EXPECT_GT(identified[0].payload["candidates"][0]["confidence"].get<double>(), 0.99);
  EXPECT_EQ(r.sent.of_type("vision.face.unknown")[0].payload["faceCount"], 1);
  auto results = r.lines.logs("face recognition result");
  ASSERT_GE(results.size(), 2u);
  EXPECT_EQ(results[0]["faceIdentityId"], "fi-anna");
  // An embedding is biometric data; not even the field name may turn up in a log line.
  for (const auto& line : r.lines.raw()) EXPECT_EQ(line.find("embedding"), std::string::npos) << line;
}

TEST(VisionRunFaces, EnrollmentThroughCommands) {
  FaceRun r;
  Frame a = face_frame("face-a.png");
  auto status = r.run(
      repeat(grey(128), 3) + repeat(a, 6),
      {{1,
        {R"({"type":"vision.enrollment.start","payload":{"sessionId":"s-1","modelVersion":"insightface-buffalo_m-v1","requiredPoses":["FRONTAL","LEFT","RIGHT"]}})"}}});
  ASSERT_TRUE(status) << status.error().text;
  auto rejected = r.sent.of_type("vision.enrollment.sample.rejected");
  ASSERT_EQ(rejected.size(), 1u) << "nobody in view, sent once";
  EXPECT_EQ(rejected[0].payload["reason"], "face_count_not_one");
  auto accepted = r.sent.of_type("vision.enrollment.sample.accepted");
  ASSERT_EQ(accepted.size(), 3u);
  // The same picture is accepted for all three poses, so the pose in the event follows the order
  // of requiredPoses and is not measured from the face.
  EXPECT_EQ(accepted[2].payload["pose"], "RIGHT");
  EXPECT_EQ(accepted[0].payload["embedding"].size(), 128u);
}

// Records through `inner`; the first accepted sample's send hands `command` to the command reader
// and does not complete before the reader has carried it out (answered it with a health report).
class HoldingSender {
 public:
  // Both objects are kept by reference and have to outlive this sender.
  HoldingSender(RecordingSender& inner, ScriptedCommands& commands, std::string command)
      : inner_(inner), commands_(commands), command_(std::move(command)) {}
  SendEvent sender() {
    // The returned function holds a pointer to this object, which must therefore stay alive and in
    // place until the run has ended.
    return [this](std::string type, OrderedJson payload) { return send(std::move(type), std::move(payload)); };
  }

 private:
  asio::awaitable<Status> send(std::string type, OrderedJson payload) {
    // Decided before the next statement, which moves type away.
    bool hold = !held_ && type == "vision.enrollment.sample.accepted";
    // The sample is recorded before the command is pushed, so the event list shows it ahead of the
    // command's answer.
    Status status = co_await inner_.sender()(std::move(type), std::move(payload));
    if (!hold) co_return status;
    // Set before the command goes out, so that the second session's accepted sample passes
    // straight through and does not push the command again.
    held_ = true;
    // Health reports have already been sent at the start of the run, so the answer is recognised
    // by a growing count and not by the mere presence of a report.
    std::size_t before = inner_.of_type("vision.health").size();
    commands_.push_text(command_);
    // The limit of 1000 turns makes a reader that never answers a test failure instead of an
    // endless loop.
    for (int turn = 0; inner_.of_type("vision.health").size() == before; ++turn) {
      if (turn == 1000) {
        ADD_FAILURE() << "the command reader did not answer while the send was held";
        break;
      }
      // Posting to the executor and waiting for it gives the other coroutines a turn; without it
      // this loop would hold the executor and the command reader could not run.
      co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
    }
    co_return status;
  }

  RecordingSender& inner_;
  ScriptedCommands& commands_;
  std::string command_;
  bool held_ = false;
};

// A command that ends or replaces the session while its accepted sample is being sent: the sample's
// log line names the session the sample belongs to and counts that session's samples.
TEST(VisionRunFaces, EnrollmentCommandsWhileASampleIsSent) {
  const std::string first = "3f2b8c1e-9a4d-4e6b-8f0a-1c2d3e4f5a6b";
  const std::string second = "c7d1e0f2-5b3a-4c8d-9e6f-0a1b2c3d4e5f";
  const std::string start = R"({"type":"vision.enrollment.start","payload":{"sessionId":")" + first +
                            R"(","modelVersion":"insightface-buffalo_m-v1","requiredPoses":["FRONTAL","LEFT"]}})";
  struct Case {
    std::string name;
    std::string command;
    // Counts the accepted samples of the whole run, over both sessions where the command starts a
    // second one.
    std::size_t accepted_events;
  };
  const std::vector<Case> cases = {
      {"cancel", R"({"type":"vision.enrollment.cancel"})", 1},
      {"start of another session",
       R"({"type":"vision.enrollment.start","payload":{"sessionId":")" + second +
           R"(","modelVersion":"insightface-buffalo_m-v1","requiredPoses":["FRONTAL"]}})",
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FaceRun r;
    HoldingSender holding(r.sent, r.commands, c.command);
    r.send = holding.sender();
    // The first face frame gives the first session's sample, whose send is held. After a cancel
    // the other two give nothing; after a new start the second frame meets its one pose and the
    // third finds no session to serve.
    auto status = r.run(repeat(grey(128), 2) + repeat(face_frame("face-a.png"), 3), {{1, {start}}});
    ASSERT_TRUE(status) << status.error().text;
    auto accepted = r.sent.of_type("vision.enrollment.sample.accepted");
    ASSERT_EQ(accepted.size(), c.accepted_events);
    EXPECT_EQ(accepted[0].payload["sessionId"], first);
    auto logged = r.lines.logs("enrollment sample accepted");
    ASSERT_EQ(logged.size(), c.accepted_events);
    EXPECT_EQ(logged[0]["sessionId"], first);
    EXPECT_EQ(logged[0]["pose"], "FRONTAL");
    EXPECT_EQ(logged[0]["acceptedSamples"], 1);
    if (c.accepted_events == 2) {
      EXPECT_EQ(accepted[1].payload["sessionId"], second);
      EXPECT_EQ(logged[1]["sessionId"], second);
      // The count begins at 1 again for the second session; a count carried over from the first
      // would be 2.
      EXPECT_EQ(logged[1]["acceptedSamples"], 1);
    }
  }
}

TEST(VisionRunFaces, IncomparableTemplatesAreCountedOncePerTemplateSet) {
  FaceRun r({{"PELLORA_VISION_MODE", "IDENTIFICATION"}});
  // 300 templates of the wrong length and one of another model, sent twice: two template sets.
  std::string templates;
  for (int i = 0; i < 300; ++i) {
    templates += R"({"faceIdentityId":"fi-short-)" + std::to_string(i) +
                 R"(","modelVersion":"insightface-buffalo_m-v1","embedding":[1,0,0]},)";
  }
  // The objects in the loop end with a comma, so this last one goes without to close a valid JSON
  // array.
  templates += R"({"faceIdentityId":"fi-old","modelVersion":"mock-face-embedding-v1","embedding":[1,0,0]})";
  std::string command = R"({"type":"vision.face.templates.set","payload":{"templates":[)" + templates + "]}}";
  // Several cycles see the face under the same template set, so a line per comparison would give
  // more than the two lines expected below.
  auto status = r.run(repeat(face_frame("face-a.png"), 8), {{1, {command}}, {4, {command}}});
  ASSERT_TRUE(status) << status.error().text;
  EXPECT_TRUE(r.lines.logs("face template skipped").empty()) << "no line per template";
  auto skipped = r.lines.logs("face templates skipped");
  ASSERT_EQ(skipped.size(), 2u);
  EXPECT_EQ(skipped[0]["skippedCount"], 301);
  EXPECT_EQ(skipped[0]["templateCount"], 301);
  // The template of the other model also has just three numbers but is counted under its version
  // alone: a template gets one reason, and the version takes precedence over the length.
  EXPECT_EQ(skipped[0]["reasons"], (Json{{"dimension_mismatch", 300}, {"model_version_mismatch", 1}}));
  EXPECT_TRUE(r.sent.of_type("vision.face.identified").empty());
}

TEST(VisionRunFaces, MissingCascadeFailsEveryMode) {
  // With the mode OFF no face would be looked for, so the failure shows that the detector is made
  // at the start whatever the mode is.
  FaceRun r({{"PELLORA_VISION_MODE", "OFF"}});
  r.deps.make_face_detector = [](const Settings&) -> common::Result<std::unique_ptr<FaceDetector>> {
    // create yields a pointer to the concrete detector, while the factory has to return one to the
    // base class, so the error and the value are each wrapped anew.
    auto haar = HaarFaceDetector::create("/nonexistent/haarcascade_frontalface_default.xml");
    if (!haar) return common::fail(haar.error());
    return std::unique_ptr<FaceDetector>(std::move(*haar));
  };
  auto status = r.run(repeat(grey(1), 3));
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().text,
            "OpenCV Haar face cascade unavailable: /nonexistent/haarcascade_frontalface_default.xml");
  // The run fails before it reports itself ready.
  EXPECT_TRUE(r.sent.events.empty());
}

TEST(VisionRunFaces, WithoutAFaceModelTheRunIsDegraded) {
  FaceRun r({{"PELLORA_VISION_PROVIDER", "opencv"}, {"PELLORA_VISION_MODE", "IDENTIFICATION"}});
  // Set after construction because the path lies under the environment's own folder, which exists
  // only then. The test puts no models there.
  r.env.set({{"PELLORA_VISION_FACE_MODEL_DIR", (r.env.dir() / "models").string()}});
  // 25 s of cycles with a face in view.
  auto status = r.run(repeat(face_frame("face-a.png"), 250));
  ASSERT_TRUE(status) << status.error().text;
  auto degraded = r.lines.logs("face recognition degraded");
  // At start, then with the health reports at 0, 10 and 20 s.
  ASSERT_EQ(degraded.size(), 4u);
  EXPECT_EQ(degraded[0]["reason"],
            "InsightFace model pack missing: " + (r.env.dir() / "models" / "buffalo_m").string());
  for (const auto& h : r.sent.of_type("vision.health")) EXPECT_EQ(h.payload["status"], "DEGRADED");
  // A face that cannot be embedded must not be reported as a stranger, so neither face event may
  // appear although a face is in view throughout.
  EXPECT_TRUE(r.sent.of_type("vision.face.unknown").empty());
  EXPECT_TRUE(r.sent.of_type("vision.face.identified").empty());
}

}  // namespace
}  // namespace pellora::vision::testing
