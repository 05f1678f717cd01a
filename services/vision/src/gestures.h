// Hand gestures: a recognizer behind an interface of our own, the mapping of its categories, the
// wave tracker over hand landmarks, de-duplication, and the gesture events with repeat suppression.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camera.h"
#include "pellora/common/error.h"
#include "repeat_suppression.h"
#include "send_event.h"

namespace pellora::vision {

struct Landmark {
  double x = 0;  // share of the image width
  double y = 0;  // share of the image height, growing downward
};

struct Category {
  std::string name;
  double score = 0;
};

// What a recognizer reports for one detected hand.
struct RecognizedHand {
  std::vector<Category> gestures;    // best first
  std::vector<Category> handedness;  // best first
  std::vector<Landmark> landmarks;   // 21 points: 0 the wrist, 8/12/16/20 finger tips
};

struct RecognizerResult {
  std::vector<RecognizedHand> hands;
};

// A hand-gesture recognizer working on single images (red, green, blue).
class GestureRecognizer {
 public:
  virtual ~GestureRecognizer() = default;
  virtual common::Result<RecognizerResult> recognize(const cv::Mat& rgb) = 0;
};

// Makes a recognizer from the model file, with `min_confidence` as the detection, presence and
// tracking confidence; fails with a text when it cannot.
using RecognizerFactory = std::function<common::Result<std::unique_ptr<GestureRecognizer>>(
    const std::filesystem::path& model, double min_confidence)>;

// The recognizer of this system. No hand-landmark runtime is packaged for it, so this reads the model
// file (its failure named) and then fails with that finding.
RecognizerFactory system_recognizer_factory();

struct Gesture {
  std::string gesture;
  double confidence = 0;
  std::optional<std::string> handedness;  // "LEFT" or "RIGHT"
  std::string source;                     // "CANNED" or "DYNAMIC"
  bool operator==(const Gesture&) const = default;
};

// {gesture, confidence, source, handedness only when known}.
OrderedJson to_payload(const Gesture& g);

struct GestureDetectionResult {
  std::vector<Gesture> gestures;
  std::optional<std::string> degraded_reason;
};

std::optional<std::string> map_mediapipe_category(const std::string& name);
std::optional<std::string> handedness(const std::vector<RecognizedHand>& hands, std::size_t index);
bool is_open_hand(const std::vector<Landmark>& points);
int count_direction_changes(const std::vector<double>& values, double min_delta);
std::vector<Gesture> canned_gestures(const RecognizerResult& result, double min_confidence);
std::vector<Gesture> deduplicate_gestures(const std::vector<Gesture>& gestures);

class WaveTracker {
 public:
  static constexpr std::size_t window_size = 12;
  static constexpr double min_delta = 0.04;
  static constexpr int required_direction_changes = 2;
  // True when the hand under `key` is waving; a hand that is not open forgets its history.
  bool update(const std::string& key, const std::vector<Landmark>& points);
  const std::map<std::string, std::vector<double>>& histories() const { return histories_; }

 private:
  std::map<std::string, std::vector<double>> histories_;
};

std::vector<Gesture> wave_gestures(const RecognizerResult& result, WaveTracker& tracker);

// Runs `work` with the process's standard error pointing at the null device when `enabled`, and
// points it back afterwards on every path (a failure or an exception of the work included): muted,
// nothing of the work reaches standard error (the caller reports its failure on standard output).
// When not `enabled`, standard error is left alone and a failure of the work is also written there
// as "gesture recognizer: <text>". An exception becomes a failure.
common::Status suppress_native_stderr(bool enabled, const std::function<common::Status()>& work);

class GestureDetector {
 public:
  // Never fails: a missing model or a recognizer that cannot be made leaves it unavailable with a
  // degraded reason. Sets GLOG_minloglevel and TF_CPP_MIN_LOG_LEVEL to "2" when unset.
  GestureDetector(const std::filesystem::path& model_path, double min_confidence, bool suppress_stderr,
                  const RecognizerFactory& factory = system_recognizer_factory());
  bool available() const { return recognizer_ != nullptr; }
  const std::optional<std::string>& degraded_reason() const { return degraded_reason_; }
  // Fails when the recognizer fails on the frame.
  common::Result<GestureDetectionResult> process(const Frame& frame);

 private:
  double min_confidence_;
  bool suppress_stderr_;
  WaveTracker tracker_;
  std::unique_ptr<GestureRecognizer> recognizer_;
  std::optional<std::string> degraded_reason_;
};

// Sends "vision.gesture.detected" unless suppressed; no gestures clears the state.
asio::awaitable<Status> send_gesture_result(const SendEvent& send, FaceEventState& state,
                                            const std::vector<Gesture>& gestures, double now);
// The same with the log line "gesture recognition result".
void log_gesture_result(FaceEventState& state, const std::vector<Gesture>& gestures, double now);

}  // namespace pellora::vision
