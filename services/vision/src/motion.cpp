/*
 * Scales each frame to a small blurred grey image, measures how much of it differs from a running
 * background, and debounces the resulting active flags into start and end transitions. The caller
 * links the two classes by passing a flag as currently_active.
 */
#include "motion.h"

#include <opencv2/imgproc.hpp>

namespace pellora::vision {

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 180;
constexpr double kChangedAbove = 25;
constexpr double kBackgroundWeight = 0.05;

}  // namespace

cv::Mat grey_frame(const Frame& frame) {
  if (frame.channels() == 1) return frame;
  cv::Mat grey;
  cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
  return grey;
}

MotionReading MotionDetector::process(const Frame& frame, bool currently_active) {
  cv::Mat small, blurred;
  cv::resize(grey_frame(frame), small, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_AREA);
  cv::GaussianBlur(small, blurred, cv::Size(5, 5), 0);
  if (!background_) {
    cv::Mat start;
    blurred.convertTo(start, CV_32F);
    background_ = start;
    return {0.0, false};
  }
  cv::Mat reference, difference, changed;
  background_->convertTo(reference, CV_8U);  // rounds to nearest and saturates to 0..255
  cv::absdiff(reference, blurred, difference);
  cv::threshold(difference, changed, kChangedAbove, 255, cv::THRESH_BINARY);
  // Of 57600 pixels, 576 changed ones give an area of 0.01.
  double area = static_cast<double>(cv::countNonZero(changed)) / (kWidth * kHeight);
  // Blending comes after measuring, so a frame does not soften its own difference.
  cv::accumulateWeighted(blurred, *background_, kBackgroundWeight);
  double threshold = currently_active ? exit_threshold_ : enter_threshold_;
  return {area, area >= threshold};
}

// Only unbroken runs count: with enter_frames_ at 3, active, active, still, active leaves moving_
// at 1 and starts nothing.
MotionTransition MotionStateMachine::update(bool active) {
  if (!in_motion_) {
    moving_ = active ? moving_ + 1 : 0;
    if (moving_ >= enter_frames_) {
      in_motion_ = true;
      still_ = 0;
      return MotionTransition::Started;
    }
    return MotionTransition::None;
  }
  still_ = active ? 0 : still_ + 1;
  if (still_ >= exit_frames_) {
    in_motion_ = false;
    moving_ = 0;
    return MotionTransition::Ended;
  }
  return MotionTransition::None;
}

}  // namespace pellora::vision
