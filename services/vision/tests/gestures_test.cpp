/*
 * Takes hand recognition results through their mapping to named gestures, the removal of
 * duplicates, the detection of a wave over several passes, and the sending and logging of what was
 * found. A scripted recognizer stands in for the real one through the factory that the detector
 * and the vision run accept, so results are prepared pass by pass. The final tests drive a whole
 * vision run with a controlled clock and check pauses, recognizer calls and events. Some tests
 * change environment variables or standard error, which belong to the whole process and have to be
 * put back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <deque>

#include "gestures.h"
#include "support/scratch.h"
#include "vision_test_support.h"

namespace pellora::vision::testing {
namespace {

// 21 landmarks of a hand centred at `x`: open (four finger tips above their joints and the wrist) or
// closed (tips below).
std::vector<Landmark> hand_at(double x, bool open = true) {
  // The points all share `x`, so the centre of the hand is `x` whichever of them are averaged.
  std::vector<Landmark> p(21, Landmark{x, 0.5});
  p[0] = {x, 0.8};
  // y grows downwards, so 0.3 is above the joint at 0.5 and the wrist at 0.8. A closed hand's tips
  // at 0.7 are below the joint but still above the wrist, so the joint is what tells it from an
  // open one.
  for (int tip : {8, 12, 16, 20}) {
    p[tip - 2] = {x, 0.5};
    p[tip] = {x, open ? 0.3 : 0.7};
  }
  return p;
}

// An empty name gives a hand without a gesture category, and `score` is then unused; without
// `side` the handedness list stays empty.
RecognizedHand hand(std::string gesture, double score, std::optional<std::string> side = std::nullopt,
                    std::vector<Landmark> landmarks = {}) {
  RecognizedHand h;
  if (!gesture.empty()) h.gestures.push_back({std::move(gesture), score});
  if (side) h.handedness.push_back({*side, 0.99});
  h.landmarks = std::move(landmarks);
  return h;
}

TEST(GestureMapping, CannedGesturesAndHandedness) {
  struct Case {
    const char* name;
    RecognizerResult result;
    std::vector<Gesture> expected;
  };
  // The minimum is 0.65, so 0.64 is dropped and 0.70 kept. The side is read in either spelling,
  // "Left" or "RIGHT"; an unknown side loses the side but keeps the gesture, while a name outside
  // the table is dropped even at 0.99.
  const std::vector<Case> cases = {
      {"below the minimum", {{hand("Thumb_Up", 0.64, "Left")}}, {}},
      {"at 0.70 with handedness", {{hand("Thumb_Up", 0.70, "Left")}}, {{"THUMB_UP", 0.70, "LEFT", "CANNED"}}},
      {"right hand in capitals", {{hand("ILoveYou", 0.9, "RIGHT")}}, {{"ILOVEYOU", 0.9, "RIGHT", "CANNED"}}},
      {"unknown side", {{hand("Victory", 0.8, "Middle")}}, {{"VICTORY", 0.8, std::nullopt, "CANNED"}}},
      {"category outside the table", {{hand("None", 0.99, "Left")}}, {}},
      {"no categories", {{hand("", 0)}}, {}},
      {"every name of the table",
       {{hand("Open_Palm", 1), hand("Closed_Fist", 1), hand("Pointing_Up", 1), hand("Thumb_Down", 1)}},
       {{"OPEN_PALM", 1, std::nullopt, "CANNED"},
        {"CLOSED_FIST", 1, std::nullopt, "CANNED"},
        {"POINTING_UP", 1, std::nullopt, "CANNED"},
        {"THUMB_DOWN", 1, std::nullopt, "CANNED"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(canned_gestures(c.result, 0.65), c.expected);
  }
  // Asking for a hand that does not exist gives no side instead of reading past the end.
  EXPECT_FALSE(handedness({}, 0));
}

TEST(GestureMapping, DeduplicationKeepsTheBestOfEachName) {
  std::vector<Gesture> in = {{"VICTORY", 0.8, "LEFT", "CANNED"},
                             {"OPEN_PALM", 0.7, "LEFT", "CANNED"},
                             {"VICTORY", 0.9, "RIGHT", "CANNED"},
                             {"OPEN_PALM", 0.7, "RIGHT", "CANNED"}};
  // For VICTORY the higher confidence wins, 0.9 over 0.8, and brings its own side along. At equal
  // confidence the first OPEN_PALM stays.
  EXPECT_EQ(deduplicate_gestures(in),
            (std::vector<Gesture>{{"VICTORY", 0.9, "RIGHT", "CANNED"}, {"OPEN_PALM", 0.7, "LEFT", "CANNED"}}));
  auto payload = to_payload({"WAVE", 0.9, std::nullopt, "DYNAMIC"});
  // Compared as text, because the order of the keys counts as well. An unknown side is left out,
  // not written as null.
  EXPECT_EQ(payload.dump(), R"({"gesture":"WAVE","confidence":0.9,"source":"DYNAMIC"})");
  EXPECT_EQ(to_payload({"WAVE", 0.9, "LEFT", "DYNAMIC"}).dump(),
            R"({"gesture":"WAVE","confidence":0.9,"source":"DYNAMIC","handedness":"LEFT"})");
}

TEST(WaveTracker, DirectionChanges) {
  EXPECT_EQ(count_direction_changes({0.1, 0.2, 0.3}, 0.04), 0) << "fewer than four values";
  // The steps are +0.1, -0.1, +0.1, which makes two changes of direction, the number a wave needs.
  EXPECT_EQ(count_direction_changes({0.1, 0.2, 0.1, 0.2}, 0.04), 2);
  EXPECT_EQ(count_direction_changes({0.1, 0.2, 0.3, 0.2}, 0.04), 1);
  // The hand moves 0.15 in total, but its steps of 0.03 stay below the minimum of 0.04 and all go
  // the same way.
  EXPECT_EQ(count_direction_changes({0.1, 0.13, 0.16, 0.19, 0.22, 0.25}, 0.04), 0) << "slow drift never counts";
  EXPECT_EQ(count_direction_changes({0.5, 0.5, 0.5, 0.5}, 0.04), 0);
}

TEST(WaveTracker, WaveStillHandAndTwoHands) {
  struct Case {
    const char* name;
    std::vector<std::vector<double>> centres_per_pass;  // per pass, one centre per hand (negative: closed)
    std::vector<bool> waving_at_end;
  };
  // Four centres with two changes make a wave. Three centres are too few, and after a closed hand
  // just the 0.4 that follows is left in the history.
  const std::vector<Case> cases = {
      {"right, left, right", {{0.3}, {0.4}, {0.3}, {0.4}}, {true}},
      {"right and left once", {{0.3}, {0.4}, {0.3}}, {false}},
      {"held still", {{0.5}, {0.5}, {0.5}, {0.5}, {0.5}}, {false}},
      {"closing clears the history", {{0.3}, {0.4}, {0.3}, {-1}, {0.4}}, {false}},
      {"two hands, one waving", {{0.3, 0.7}, {0.4, 0.7}, {0.3, 0.7}, {0.4, 0.7}}, {true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WaveTracker tracker;
    std::vector<bool> waving;
    for (const auto& pass : c.centres_per_pass) {
      RecognizerResult r;
      // No gesture name is given, so what the tracker finds rests on the landmarks alone. A
      // negative value is a mark for a closed hand, not a position.
      for (double x : pass) r.hands.push_back(hand("", 0, std::nullopt, x < 0 ? hand_at(0.5, false) : hand_at(x)));
      auto waves = wave_gestures(r, tracker);
      // Reset in each pass, so that after the loop it tells the state of the last one.
      waving.assign(pass.size(), false);
      for (const auto& w : waves) {
        EXPECT_EQ(w.gesture, "WAVE");
        EXPECT_EQ(w.confidence, 0.9);
        EXPECT_EQ(w.source, "DYNAMIC");
      }
      // Hands without handedness are keyed by their index.
      for (std::size_t i = 0; i < pass.size(); ++i) {
        auto h = tracker.histories().find(std::to_string(i));
        // A gesture does not tell which hand it came from, so the hand is judged by its own
        // history, with the same 0.04 and two changes. A closed hand has no history and counts as
        // still.
        waving[i] = h != tracker.histories().end() && count_direction_changes(h->second, 0.04) >= 2;
      }
    }
    EXPECT_EQ(waving, c.waving_at_end);
  }
}

TEST(WaveTracker, KeepsTwelveCentres) {
  WaveTracker tracker;
  // 20 centres go in and 12 stay, which limits how far back a wave can reach.
  for (int i = 0; i < 20; ++i) tracker.update("LEFT", hand_at(0.3 + 0.001 * i));
  EXPECT_EQ(tracker.histories().at("LEFT").size(), 12u);
  // Without landmarks there is no open hand: the update reports no wave and removes the whole
  // entry for the key, not just one centre.
  EXPECT_FALSE(tracker.update("LEFT", {}));
  EXPECT_FALSE(tracker.histories().contains("LEFT")) << "fewer than 21 points is no open hand";
}

// Yields prepared results, one per frame, then no hands.
class ScriptedRecognizer final : public GestureRecognizer {
 public:
  explicit ScriptedRecognizer(std::deque<RecognizerResult> script) : script_(std::move(script)) {}
  common::Result<RecognizerResult> recognize(const cv::Mat& rgb) override {
    // Checked in each call, so a detector that passed on a grey frame unchanged would fail the
    // test.
    EXPECT_EQ(rgb.channels(), 3);
    // An empty script is no error, so a run may make more passes than results were prepared.
    if (script_.empty()) return RecognizerResult{};
    auto r = std::move(script_.front());
    script_.pop_front();
    return r;
  }

 private:
  std::deque<RecognizerResult> script_;
};

TEST(GestureDetector, DegradedPaths) {
  CleanVisionEnv env;
  const auto& dir = env.dir();
  env.forget("GLOG_minloglevel");
  env.forget("TF_CPP_MIN_LOG_LEVEL");
  ::unsetenv("GLOG_minloglevel");
  ::setenv("TF_CPP_MIN_LOG_LEVEL", "0", 1);
  GestureDetector missing(dir / "gesture_recognizer.task", 0.65, true);
  EXPECT_FALSE(missing.available());
  EXPECT_EQ(missing.degraded_reason(),
            std::optional<std::string>("gesture_model_missing:" + (dir / "gesture_recognizer.task").string()));
  // Building the detector sets this variable when it is unset, even though the model is missing.
  EXPECT_STREQ(std::getenv("GLOG_minloglevel"), "2");
  EXPECT_STREQ(std::getenv("TF_CPP_MIN_LOG_LEVEL"), "0") << "a value already set stays";
  auto none = missing.process(Frame(10, 10, CV_8UC3));
  // Without a recognizer a frame is still processed with success; the result is empty and carries
  // the reason, so the caller can go on.
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->gestures.empty());
  EXPECT_EQ(none->degraded_reason, missing.degraded_reason());

  // A model that cannot be read (a folder), and one that can: this system has no runtime for either.
  std::filesystem::create_directories(dir / "folder.task");
  // The folder exists, so it passes the check for a missing model and fails when it is read.
  GestureDetector unreadable(dir / "folder.task", 0.65, false);
  ASSERT_TRUE(unreadable.degraded_reason());
  EXPECT_TRUE(unreadable.degraded_reason()->starts_with("mediapipe_unavailable:cannot read "))
      << *unreadable.degraded_reason();
  pellora::testing::write_text(dir / "gesture_recognizer.task", "PK model");
  GestureDetector present(dir / "gesture_recognizer.task", 0.65, false);
  EXPECT_FALSE(present.available());
  EXPECT_EQ(present.degraded_reason(),
            std::optional<std::string>("mediapipe_unavailable:no hand-landmark runtime is available on this system"));
}

TEST(GestureDetector, ScriptedRecognizerThroughTheDetector) {
  ScratchDir dir;
  // The file has to exist, because a missing path degrades the detector even when a factory is
  // given; the factory below ignores its content.
  pellora::testing::write_text(dir / "g.task", "model");
  double seen_confidence = 0;
  // Notes the confidence it is given, so the test can see that the detector passes its own minimum
  // on. The return type is spelled out because the body returns a pointer to the derived class.
  RecognizerFactory factory = [&](const std::filesystem::path&,
                                  double min_confidence) -> common::Result<std::unique_ptr<GestureRecognizer>> {
    seen_confidence = min_confidence;
    std::deque<RecognizerResult> script;
    // The hand goes right, left and right again over four passes, with an open palm in each.
    for (double x : {0.3, 0.4, 0.3, 0.4}) script.push_back({{hand("Open_Palm", 0.8, "Left", hand_at(x))}});
    return std::make_unique<ScriptedRecognizer>(std::move(script));
  };
  GestureDetector detector(dir / "g.task", 0.7, false, factory);
  ASSERT_TRUE(detector.available());
  EXPECT_EQ(seen_confidence, 0.7);
  std::vector<std::vector<std::string>> names;
  for (int i = 0; i < 4; ++i) {
    // A grey frame on purpose: the recognizer expects three channels, so the detector has to
    // convert it.
    auto r = detector.process(Frame(20, 20, CV_8UC1, cv::Scalar(3)));
    ASSERT_TRUE(r);
    std::vector<std::string> n;
    for (const auto& g : r->gestures) n.push_back(g.gesture);
    names.push_back(n);
  }
  // The wave appears once the fourth centre is in, behind the canned gesture of the same pass.
  EXPECT_EQ(names.back(), (std::vector<std::string>{"OPEN_PALM", "WAVE"}));
  EXPECT_EQ(names.front(), (std::vector<std::string>{"OPEN_PALM"}));
}

// Standard error pointed at a pipe for the scope; what reached it can be read.
class CapturedStderr {
 public:
  // Keeps a copy of the real standard error to return to. The pipe is not read before `text()`, so
  // what is written in the meantime must fit its buffer or the writer blocks.
  CapturedStderr() {
    EXPECT_EQ(::pipe(fds_), 0);
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(fds_[1], STDERR_FILENO);
  }
  // Covers the scopes that end without `text()`, such as after a failed ASSERT.
  ~CapturedStderr() { restore(); }
  std::string text() {
    // Must come before reading: it closes both descriptors of the pipe's write end. While one of
    // them is open, read would wait for more instead of reporting the end.
    restore();
    std::string out;
    char buf[256];
    for (ssize_t n; (n = ::read(fds_[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    return out;
  }

 private:
  void restore() {
    // A second call does nothing, which matters because `text()` and the destructor both get here.
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    ::close(fds_[1]);
    // Marks the work as done, so the descriptor numbers are not closed twice; they may belong to
    // another file by then.
    saved_ = -1;
  }
  int fds_[2] = {-1, -1};
  int saved_ = -1;
};

TEST(SuppressNativeStderr, MutesAndRestoresOnEveryPath) {
  // Writes straight to the descriptor, as a native library may, so replacing a C++ stream buffer
  // would not catch it. The `!` keeps the compiler quiet about the ignored result.
  auto say = [](const char* text) { (void)!::write(STDERR_FILENO, text, std::strlen(text)); };
  {
    CapturedStderr err;
    auto ok = suppress_native_stderr(true, [&]() -> Status {
      say("muted");
      return {};
    });
    // "after" arriving in the pipe shows that the descriptor was put back; "muted" is missing from
    // the text.
    say("after");
    EXPECT_TRUE(ok);
    EXPECT_EQ(err.text(), "after");
  }
  {
    CapturedStderr err;
    auto failed = suppress_native_stderr(true, [&]() -> Status {
      say("native noise");
      // An exception from the body must not leave standard error muted; it comes back as a failed
      // status with the same text.
      throw std::runtime_error("model broken");
    });
    say("|after");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text, "model broken");
    EXPECT_EQ(err.text(), "|after") << "restored; the failure is not told on a muted standard error";
  }
  {
    CapturedStderr err;
    auto failed = suppress_native_stderr(false, [&]() -> Status {
      say("native noise|");
      return common::fail(common::Error::message("no runtime"));
    });
    ASSERT_FALSE(failed);
    // The message gets a prefix and a line end, behind whatever the body itself wrote.
    EXPECT_EQ(err.text(), "native noise|gesture recognizer: no runtime\n") << "not muted: the failure is told";
  }
  {
    CapturedStderr err;
    auto plain = suppress_native_stderr(false, [&]() -> Status {
      say("loud");
      return {};
    });
    EXPECT_TRUE(plain);
    EXPECT_EQ(err.text(), "loud");
  }
}

TEST(GestureEvents, SuppressionAndLogs) {
  CapturedLines lines;
  RecordingSender sent;
  // Events and logs need a state each: asking a state also records the sending, so with a shared
  // one the log call would find its key just sent and stay silent.
  FaceEventState events(3), logs(3);
  std::vector<Gesture> palm = {{"OPEN_PALM", 0.8, "LEFT", "CANNED"}};
  std::vector<Gesture> palm_wave = {{"OPEN_PALM", 0.8, "LEFT", "CANNED"}, {"WAVE", 0.9, "LEFT", "DYNAMIC"}};
  auto pass = [&](const std::vector<Gesture>& g, double now) {
    ASSERT_TRUE(run_to_end(send_gesture_result(sent.sender(), events, g, now)));
    log_gesture_result(logs, g, now);
  };
  // The bound is 6.1 and not 6 because adding 0.2 repeatedly is inexact and the pass at 6 s must
  // not be lost.
  for (double t = 0; t < 6.1; t += 0.2) pass(palm, t);
  EXPECT_EQ(sent.events.size(), 3u) << "at 0, 3 and 6 s";
  pass({}, 6.2);
  // 0.4 s after the last sending, so this palm goes out just because the empty pass came before
  // it.
  pass(palm, 6.4);
  EXPECT_EQ(sent.events.size(), 4u) << "a pass without gestures clears the suppression";
  // The added wave makes this another set of gestures, so it is sent 0.2 s after the last event,
  // and with both gestures, not just the new one.
  pass(palm_wave, 6.6);
  ASSERT_EQ(sent.events.size(), 5u);
  EXPECT_EQ(sent.events[4].type, "vision.gesture.detected");
  // Compared as text so that the order of the keys is checked too.
  EXPECT_EQ(sent.events[4].ordered,
            R"({"gestures":[{"gesture":"OPEN_PALM","confidence":0.8,"source":"CANNED","handedness":"LEFT"},)"
            R"({"gesture":"WAVE","confidence":0.9,"source":"DYNAMIC","handedness":"LEFT"}]})");
  auto logged = lines.logs("gesture recognition result");
  // The log follows the same rhythm as the events: five lines for five sendings.
  EXPECT_EQ(logged.size(), 5u);
  EXPECT_EQ(logged.back()["gestures"].size(), 2u);
}

// --- in a vision run -----------------------------------------------------------------------------

struct GestureRun {
  // The model file must exist for the run to use its recognizer; its content does not matter
  // because the factory ignores the path.
  explicit GestureRun(std::initializer_list<std::pair<std::string, std::string>> vars) : env(vars) {
    pellora::testing::write_text(env.dir() / "gesture_recognizer.task", "model");
    env.set({{"PELLORA_VISION_GESTURE_MODEL_PATH", (env.dir() / "gesture_recognizer.task").string()}});
  }
  CleanVisionEnv env;
  CapturedLines lines;
  DrivenClock clock;
  // Declared after `clock`, whose address it takes, so the clock is also destroyed later than the
  // sender.
  RecordingSender sent{&clock};
  int recognizer_calls = 0;
  // Runs the vision loop with `script` as the recognizer's results and lets the clock end it after
  // `pauses` pauses.
  Status run(std::size_t pauses, const std::deque<RecognizerResult>& script) {
    VisionDeps deps;
    deps.clock = &clock;
    deps.make_gesture_recognizer = [this, script](const std::filesystem::path&,
                                                  double) -> common::Result<std::unique_ptr<GestureRecognizer>> {
      // The run owns the recognizer and the test cannot reach it, so the calls are counted in the
      // GestureRun, which outlives the run.
      struct Counting final : GestureRecognizer {
        Counting(GestureRun& owner, std::deque<RecognizerResult> s) : owner(owner), inner(std::move(s)) {}
        common::Result<RecognizerResult> recognize(const cv::Mat& rgb) override {
          ++owner.recognizer_calls;
          return inner.recognize(rgb);
        }
        GestureRun& owner;
        ScriptedRecognizer inner;
      };
      return std::make_unique<Counting>(*this, script);
    };
    clock.stop_after = pauses;
    // Cancellation is a normal way for such a run to end, so it counts as success; a failed status
    // is passed on to the test.
    try {
      return run_to_end(run_vision(sent.sender(), nullptr, deps));
    } catch (const Cancelled&) {
      return Status{};
    }
  }
};

TEST(VisionRunGestures, PassesAtTheGestureRateInIdentification) {
  GestureRun r({{"PELLORA_VISION_MODE", "IDENTIFICATION"}});
  std::deque<RecognizerResult> script;
  // Ten equal results for ten passes, so the script does not run out and bring an empty pass,
  // which would clear the suppression.
  for (int i = 0; i < 10; ++i) script.push_back({{hand("ILoveYou", 0.93, "Right")}});
  ASSERT_TRUE(r.run(10, script));
  // The rate is 5 per second, so ten passes take 2 s and stay within the 3 s in which a repeat is
  // held back.
  for (double p : r.clock.pauses) EXPECT_DOUBLE_EQ(p, 0.2) << "1 / gesture_fps";
  EXPECT_EQ(r.recognizer_calls, 10);
  auto detected = r.sent.of_type("vision.gesture.detected");
  ASSERT_EQ(detected.size(), 1u) << "the same gesture within 3 s is sent once";
  EXPECT_EQ(detected[0].payload["gestures"][0]["gesture"], "ILOVEYOU");
  EXPECT_EQ(detected[0].payload["gestures"][0]["handedness"], "RIGHT");
  EXPECT_TRUE(r.lines.logs("gesture recognition degraded").empty());
}

TEST(VisionRunGestures, NoPassesOutsideIdentificationOrAtRateZero) {
  {
    // The mode keeps the recognizer from being called, but not from being loaded.
    GestureRun r({{"PELLORA_VISION_MODE", "MOTION_ONLY"}});
    ASSERT_TRUE(r.run(5, {}));
    EXPECT_EQ(r.recognizer_calls, 0);
    EXPECT_DOUBLE_EQ(r.clock.pauses[0], 0.2) << "the recognizer loaded, so its rate counts for the pause";
  }
  {
    GestureRun r({{"PELLORA_VISION_MODE", "IDENTIFICATION"}, {"PELLORA_VISION_GESTURE_FPS", "0"}});
    ASSERT_TRUE(r.run(5, {}));
    EXPECT_EQ(r.recognizer_calls, 0);
    // Rate 0 switches the passes off and no longer shortens the pause, which is then 2 s, as in
    // the run without a model below.
    EXPECT_DOUBLE_EQ(r.clock.pauses[0], 2.0);
  }
}

TEST(VisionRunGestures, MissingModelDegradesGesturesOnly) {
  GestureRun r({{"PELLORA_VISION_MODE", "IDENTIFICATION"}});
  // Replaces the path set by the constructor with a file that does not exist; the factory is still
  // there but its recognizer gets no call.
  r.env.set({{"PELLORA_VISION_GESTURE_MODEL_PATH", (r.env.dir() / "none.task").string()}});
  ASSERT_TRUE(r.run(3, {}));
  auto degraded = r.lines.logs("gesture recognition degraded");
  // One line for the whole run, not one per pass, although the run goes through three pauses.
  ASSERT_EQ(degraded.size(), 1u);
  EXPECT_EQ(degraded[0]["reason"], "gesture_model_missing:" + (r.env.dir() / "none.task").string());
  EXPECT_DOUBLE_EQ(r.clock.pauses[0], 2.0);
  EXPECT_EQ(r.recognizer_calls, 0);
  EXPECT_EQ(r.sent.of_type("vision.health")[0].payload["status"], "READY") << "health does not reflect gestures";
}

}  // namespace
}  // namespace pellora::vision::testing
