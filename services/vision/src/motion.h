// Motion detection: the share of pixels that differ from a slowly adapting background, and a
// two-state machine with hysteresis that turns those readings into start and end transitions.
#pragma once

#include <cstdint>
#include <optional>

#include <opencv2/core/mat.hpp>

#include "camera.h"

namespace pellora::vision {

struct MotionReading {
  double motion_area = 0;  // share of changed pixels, 0 to 1
  bool active = false;
};

class MotionDetector {
 public:
  MotionDetector(double enter_threshold, double exit_threshold)
      : enter_threshold_(enter_threshold), exit_threshold_(exit_threshold) {}

  // Measures the frame against the background (the first frame only becomes the background) and
  // then blends the frame into it. `currently_active` picks the exit threshold over the enter one.
  MotionReading process(const Frame& frame, bool currently_active);

 private:
  double enter_threshold_;
  double exit_threshold_;
  std::optional<cv::Mat> background_;  // 180 x 320, 32-bit float
};

enum class MotionTransition { None, Started, Ended };

class MotionStateMachine {
 public:
  MotionStateMachine(std::int64_t enter_frames, std::int64_t exit_frames)
      : enter_frames_(enter_frames), exit_frames_(exit_frames) {}

  MotionTransition update(bool active);
  bool in_motion() const { return in_motion_; }

 private:
  std::int64_t enter_frames_;
  std::int64_t exit_frames_;
  bool in_motion_ = false;
  std::int64_t moving_ = 0;
  std::int64_t still_ = 0;
};

}  // namespace pellora::vision
