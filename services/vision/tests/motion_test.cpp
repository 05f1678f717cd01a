/*
 * Feeds synthetic OpenCV pictures to a MotionDetector and lists of booleans to a
 * MotionStateMachine, and checks what each returns. The detector remembers earlier pictures, so a
 * scenario starts with a new detector and a plain first picture that later ones are compared with.
 * The caller passes the current motion state as the second argument of process, which chooses
 * between the enter threshold 0.04 and the exit threshold 0.015.
 */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "motion.h"

namespace pellora::vision {
namespace {

// Frame takes rows before columns, so height goes first here although the parameters start with
// width.
Frame grey(int value, int width = 320, int height = 180) { return Frame(height, width, CV_8UC1, cv::Scalar(value)); }

// A grey frame with a bright block covering `share` of the 320 x 180 picture.
Frame with_block(double share) {
  Frame f = grey(100);
  int w = 80;
  // The cast rounds down to whole rows: a share of 0.02 gives 14.4, hence 14 rows and a real share
  // of about 0.0194. The block starts at row 40, so a height above 140 would leave the picture and
  // make OpenCV throw.
  int h = static_cast<int>(share * 320 * 180 / w);
  f(cv::Rect(100, 40, w, h)).setTo(cv::Scalar(220));
  return f;
}

TEST(MotionDetector, ConstantPictureNeverMoves) {
  MotionDetector d(0.04, 0.015);
  auto first = d.process(grey(90), false);
  EXPECT_EQ(first.motion_area, 0.0);
  EXPECT_FALSE(first.active);
  for (int i = 0; i < 20; ++i) {
    auto r = d.process(grey(90), false);
    EXPECT_EQ(r.motion_area, 0.0);
    EXPECT_FALSE(r.active);
  }
}

TEST(MotionDetector, EnterAndExitThresholds) {
  // About 5 % starts motion; about 2 % only keeps it going.
  for (bool active : {false, true}) {
    // A new detector for each pass keeps the first block out of the second pass's background.
    MotionDetector d(0.04, 0.015);
    d.process(grey(100), false);
    auto five = d.process(with_block(0.05), active);
    EXPECT_NEAR(five.motion_area, 0.05, 0.006);
    EXPECT_TRUE(five.active);
  }
  // A share near 0.02 lies between the two thresholds, so the flag passed in decides the result.
  MotionDetector idle(0.04, 0.015);
  idle.process(grey(100), false);
  auto two = idle.process(with_block(0.02), false);
  EXPECT_NEAR(two.motion_area, 0.02, 0.004);
  EXPECT_FALSE(two.active) << "2 % does not start motion";
  MotionDetector moving(0.04, 0.015);
  moving.process(grey(100), true);
  EXPECT_TRUE(moving.process(with_block(0.02), true).active) << "2 % keeps motion alive";
}

TEST(MotionDetector, SuddenLightCountsUntilTheBackgroundAdapts) {
  MotionDetector d(0.04, 0.015);
  d.process(grey(100), false);
  int moving_cycles = 0;
  // The count rises after each active result and the loop stops at the first inactive one. A
  // detector that never adapts would reach 60 and fail the upper bound.
  for (int i = 0; i < 60 && d.process(grey(200), false).active; ++i) ++moving_cycles;
  // The difference shrinks by 5 % a cycle: 100 * 0.95^n falls to 25 after 27 cycles.
  EXPECT_GE(moving_cycles, 26);
  EXPECT_LE(moving_cycles, 28);
}

TEST(MotionDetector, ColourAndGreyFramesOfAnySizeAgree) {
  MotionDetector colour(0.04, 0.015), mono(0.04, 0.015);
  Frame base(480, 640, CV_8UC3, cv::Scalar(30, 120, 200));
  // Copying a cv::Mat shares its pixels, so without clone the white block would be painted into
  // base as well.
  Frame moved = base.clone();
  moved(cv::Rect(0, 0, 200, 150)).setTo(cv::Scalar(250, 250, 250));
  cv::Mat base_grey, moved_grey;
  cv::cvtColor(base, base_grey, cv::COLOR_BGR2GRAY);
  cv::cvtColor(moved, moved_grey, cv::COLOR_BGR2GRAY);
  colour.process(base, false);
  mono.process(base_grey, false);
  auto a = colour.process(moved, false);
  auto b = mono.process(moved_grey, false);
  EXPECT_DOUBLE_EQ(a.motion_area, b.motion_area);
  // The block is 30000 of 307200 pixels, about 0.098.
  EXPECT_NEAR(a.motion_area, (200.0 * 150) / (640 * 480), 0.01);
}

// One row holds an input and an expected transition for each update call, so both lists need the
// same length.
struct StepCase {
  const char* name;
  std::int64_t enter, exit;
  std::vector<bool> inputs;
  std::vector<MotionTransition> expected;
};

TEST(MotionStateMachine, Hysteresis) {
  using enum MotionTransition;
  // With an enter count of 0 even a still input starts motion, and with an exit count of 0 even a
  // moving input ends it.
  const std::vector<StepCase> cases = {
      {"three moving cycles start", 3, 10, {true, true, true}, {None, None, Started}},
      {"a still cycle resets the count",
       3,
       10,
       {true, true, false, true, true, true},
       {None, None, None, None, None, Started}},
      {"nine still and a moving one keep it",
       3,
       10,
       {true, true, true, false, false, false, false, false, false, false, false, false, true, false},
       {None, None, Started, None, None, None, None, None, None, None, None, None, None, None}},
      {"ten still cycles end it",
       1,
       10,
       {true, false, false, false, false, false, false, false, false, false, false},
       {Started, None, None, None, None, None, None, None, None, None, Ended}},
      {"enter frames 0 starts at once", 0, 10, {false}, {Started}},
      {"exit frames 0 ends at once", 1, 0, {true, true}, {Started, Ended}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The machine counts across updates, so each row gets its own.
    MotionStateMachine m(c.enter, c.exit);
    std::vector<MotionTransition> got;
    got.reserve(c.inputs.size());
    for (bool active : c.inputs) got.push_back(m.update(active));
    EXPECT_EQ(got, c.expected);
  }
}

}  // namespace
}  // namespace pellora::vision
