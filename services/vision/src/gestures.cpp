/*
 * Turns a recognizer's report on a camera frame into named gestures, and those into an event or a
 * log line. GestureDetector::process hands the recognizer an RGB copy of the frame, gathers canned
 * gestures from the categories and waves from the landmarks, and merges them by name. A wave shows
 * only over several frames, so the WaveTracker keeps histories between calls and frames must
 * arrive in order. Without a recognizer, process still succeeds, with no gestures and the degraded
 * reason in its result.
 */
#include "gestures.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include <fmt/format.h>
#include <opencv2/imgproc.hpp>

#include "log.h"
#include "pellora/common/unique_fd.h"
#include "pellora/common/utf8.h"
#include "protocol.h"

namespace pellora::vision {
namespace fs = std::filesystem;
using common::Error;
using common::fail;
using common::Status;

namespace {

// Names match exactly, case included. For a name that is not in this table, canned_gestures leaves
// the hand out.
const std::map<std::string, std::string>& category_map() {
  static const std::map<std::string, std::string> map = {
      {"Open_Palm", "OPEN_PALM"},   {"Closed_Fist", "CLOSED_FIST"}, {"Pointing_Up", "POINTING_UP"},
      {"Thumb_Down", "THUMB_DOWN"}, {"Thumb_Up", "THUMB_UP"},       {"Victory", "VICTORY"},
      {"ILoveYou", "ILOVEYOU"},
  };
  return map;
}

// Joins the names in list order: OPEN_PALM followed by WAVE gives "gesture:OPEN_PALM,WAVE".
// Confidence and hand are left out, so a change in those alone hands should_send the same
// signature.
std::string signature_of(const std::vector<Gesture>& gestures) {
  std::string s = "gesture:";
  for (std::size_t i = 0; i < gestures.size(); ++i) s += (i ? "," : "") + gestures[i].gesture;
  return s;
}

OrderedJson payloads(const std::vector<Gesture>& gestures) {
  OrderedJson out = OrderedJson::array();
  for (const auto& g : gestures) out.push_back(to_payload(g));
  return out;
}

void set_if_unset(const char* name, const char* value) {
  if (std::getenv(name) == nullptr) ::setenv(name, value, 1);
}

}  // namespace

RecognizerFactory system_recognizer_factory() {
  return [](const fs::path& model, double) -> common::Result<std::unique_ptr<GestureRecognizer>> {
    std::ifstream in(model, std::ios::binary);
    char first = 0;
    // Reads one byte as well, because a path can open and still not be readable, as a directory
    // does on Linux.
    if (!in || !in.read(&first, 1)) {
      return fail(Error::message(fmt::format("cannot read {}: {}", model.string(), Error::from_errno(errno).text)));
    }
    return fail(Error::message("no hand-landmark runtime is available on this system"));
  };
}

OrderedJson to_payload(const Gesture& g) {
  OrderedJson out = OrderedJson::object();
  out["gesture"] = g.gesture;
  out["confidence"] = g.confidence;
  out["source"] = g.source;
  if (g.handedness) out["handedness"] = *g.handedness;
  return out;
}

std::optional<std::string> map_mediapipe_category(const std::string& name) {
  auto it = category_map().find(name);
  if (it == category_map().end()) return std::nullopt;
  return it->second;
}

// Trusts the first entry as the best one and ignores its case. An index past the end, an empty
// list or any other name gives no side.
std::optional<std::string> handedness(const std::vector<RecognizedHand>& hands, std::size_t index) {
  if (index >= hands.size() || hands[index].handedness.empty()) return std::nullopt;
  std::string side = common::ascii_lower(hands[index].handedness.front().name);
  if (side == "left") return "LEFT";
  if (side == "right") return "RIGHT";
  return std::nullopt;
}

// A finger counts as raised when its tip has a smaller y, so lies higher, than both the point two
// before it and the wrist. Three of the four fingers are enough, and the thumb is not looked at.
// The size check keeps indexes up to 20 in range.
bool is_open_hand(const std::vector<Landmark>& points) {
  if (points.size() < 21) return false;
  int open = 0;
  for (int tip : {8, 12, 16, 20}) {
    if (points[tip].y < points[tip - 2].y && points[tip].y < points[0].y) ++open;
  }
  return open >= 3;
}

// Counts reversals between steps of at least min_delta. With 0.04, the values 0.30, 0.40, 0.32,
// 0.42 step up, down, up: three directions are noted, which makes two changes.
int count_direction_changes(const std::vector<double>& values, double min_delta) {
  if (values.size() < 4) return 0;
  int noted = 0;
  int last = 0;  // -1 down, +1 up, 0 none yet
  double previous = values[0];
  for (std::size_t i = 1; i < values.size(); ++i) {
    double delta = values[i] - previous;
    // Moves on even when the step is too small to count, so a slow drift does not add up to a
    // direction.
    previous = values[i];
    if (std::abs(delta) < min_delta) continue;
    int direction = delta > 0 ? 1 : -1;
    if (direction != last) {
      ++noted;
      last = direction;
    }
  }
  // The first direction is noted without being a change, hence one less; max keeps the result at 0
  // when no step was large enough.
  return std::max(noted - 1, 0);
}

// Looks only at each hand's first category: if that has no mapping or scores below min_confidence,
// the hand adds nothing, whatever its later categories say. A score equal to the minimum passes.
std::vector<Gesture> canned_gestures(const RecognizerResult& result, double min_confidence) {
  std::vector<Gesture> out;
  for (std::size_t i = 0; i < result.hands.size(); ++i) {
    const auto& hand = result.hands[i];
    if (hand.gestures.empty()) continue;
    const Category& best = hand.gestures.front();
    auto name = map_mediapipe_category(best.name);
    if (!name || best.score < min_confidence) continue;
    out.push_back({*name, best.score, handedness(result.hands, i), "CANNED"});
  }
  return out;
}

// Follows sideways movement through the mean x of the hand's points. The open-hand check also
// guarantees that there are points to divide by. A wave takes at least four updates in a row with
// an open hand, as count_direction_changes gives 0 for fewer values.
bool WaveTracker::update(const std::string& key, const std::vector<Landmark>& points) {
  if (!is_open_hand(points)) {
    histories_.erase(key);
    return false;
  }
  double centre = 0;
  for (const auto& p : points) centre += p.x;
  centre /= static_cast<double>(points.size());
  auto& history = histories_[key];
  history.push_back(centre);
  // Keeps the newest 12 centres, so a past movement stops counting as a wave once it has left the
  // window.
  if (history.size() > window_size) history.erase(history.begin(), history.end() - window_size);
  return count_direction_changes(history, min_delta) >= required_direction_changes;
}

// Keying by side keeps a hand's history together when its place in the list changes; the place is
// the key only when the side is unknown. The confidence of 0.9 is fixed, not measured.
std::vector<Gesture> wave_gestures(const RecognizerResult& result, WaveTracker& tracker) {
  std::vector<Gesture> out;
  for (std::size_t i = 0; i < result.hands.size(); ++i) {
    auto side = handedness(result.hands, i);
    std::string key = side ? *side : std::to_string(i);
    if (tracker.update(key, result.hands[i].landmarks)) out.push_back({"WAVE", 0.9, side, "DYNAMIC"});
  }
  return out;
}

// Keeps the order in which names first appear. A later entry replaces an equal name only with a
// higher confidence, bringing its own hand and source: OPEN_PALM at 0.7 left, then 0.9 right,
// leaves the right one in the first place.
std::vector<Gesture> deduplicate_gestures(const std::vector<Gesture>& gestures) {
  std::vector<Gesture> out;
  for (const auto& g : gestures) {
    auto same = std::find_if(out.begin(), out.end(), [&](const Gesture& o) { return o.gesture == g.gesture; });
    if (same == out.end()) out.push_back(g);
    else if (g.confidence > same->confidence) *same = g;
  }
  return out;
}

namespace {

// Runs the work, an exception becoming a failure.
Status run_caught(const std::function<Status()>& work) {
  try {
    return work();
  } catch (const std::exception& e) {
    return fail(Error::message(e.what()));
  } catch (...) {
    return fail(Error::message("gesture recognizer failed"));
  }
}

}  // namespace

Status suppress_native_stderr(bool enabled, const std::function<Status()>& work) {
  if (!enabled) {
    Status result = run_caught(work);
    if (!result) {
      // Standard error is the recognizer's to speak on: its failure is told there too.
      std::string line = "gesture recognizer: " + result.error().text + "\n";
      (void)!::write(STDERR_FILENO, line.data(), line.size());
    }
    return result;
  }
  // Asks for a descriptor of 3 or higher, so the copy cannot land on the number of a standard
  // stream that happens to be closed.
  common::UniqueFd saved(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3));
  common::UniqueFd null(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (!saved || !null) return run_caught(work);  // nothing to mute with: run the work as it is
  // Text buffered before the switch belongs on the real standard error, so it has to leave the
  // buffer first.
  std::fflush(stderr);
  ::dup2(null.get(), STDERR_FILENO);
  // Standard error points back at the saved descriptor however the work ends.
  struct Restore {
    int saved;
    // Flushes while the null device is still in place, so that the work's leftover text is dropped
    // too. Being declared after the UniqueFd it copies from, this object is destroyed before it.
    ~Restore() {
      std::fflush(stderr);
      ::dup2(saved, STDERR_FILENO);
    }
  } restore{saved.get()};
  return run_caught(work);
}

GestureDetector::GestureDetector(const fs::path& model_path, double min_confidence, bool suppress_stderr,
                                 const RecognizerFactory& factory)
    : min_confidence_(min_confidence), suppress_stderr_(suppress_stderr) {
  // Must come before the factory runs, so that a runtime loaded there can find both variables.
  set_if_unset("GLOG_minloglevel", "2");
  set_if_unset("TF_CPP_MIN_LOG_LEVEL", "2");
  std::error_code ec;
  // This overload reports through ec instead of throwing, so a path that cannot be examined counts
  // as missing too.
  if (!fs::exists(model_path, ec)) {
    degraded_reason_ = "gesture_model_missing:" + model_path.string();
    return;
  }
  auto made = suppress_native_stderr(suppress_stderr_, [&]() -> Status {
    auto recognizer = factory(model_path, min_confidence_);
    if (!recognizer) return fail(recognizer.error());
    recognizer_ = std::move(*recognizer);
    return {};
  });
  if (!made) {
    recognizer_.reset();
    degraded_reason_ = "mediapipe_unavailable:" + made.error().text;
  }
}

common::Result<GestureDetectionResult> GestureDetector::process(const Frame& frame) {
  GestureDetectionResult out;
  if (!recognizer_) {
    out.degraded_reason = degraded_reason_;
    return out;
  }
  cv::Mat rgb;
  // One channel is taken as grey, anything else as BGR, OpenCV's usual order.
  cv::cvtColor(frame, rgb, frame.channels() == 1 ? cv::COLOR_GRAY2RGB : cv::COLOR_BGR2RGB);
  RecognizerResult result;
  auto ran = suppress_native_stderr(suppress_stderr_, [&]() -> Status {
    auto r = recognizer_->recognize(rgb);
    if (!r) return fail(r.error());
    result = std::move(*r);
    return {};
  });
  if (!ran) return fail(Error::message("gesture recognizer failed: " + ran.error().text));
  // Canned gestures go ahead of waves, and this order carries through to the signature. The
  // category table has no WAVE, so merging joins waves only with each other.
  auto gestures = canned_gestures(result, min_confidence_);
  auto waves = wave_gestures(result, tracker_);
  gestures.insert(gestures.end(), waves.begin(), waves.end());
  out.gestures = deduplicate_gestures(gestures);
  return out;
}

// An empty list and a suppressed event both return success, so the status does not tell the caller
// whether anything was sent.
asio::awaitable<Status> send_gesture_result(const SendEvent& send, FaceEventState& state,
                                            const std::vector<Gesture>& gestures, double now) {
  if (gestures.empty()) {
    state.clear();
    co_return Status{};
  }
  if (!state.should_send(signature_of(gestures), now)) co_return Status{};
  OrderedJson payload = OrderedJson::object();
  payload["gestures"] = payloads(gestures);
  co_return co_await send(std::string(event::gesture_detected), std::move(payload));
}

void log_gesture_result(FaceEventState& state, const std::vector<Gesture>& gestures, double now) {
  if (gestures.empty()) {
    state.clear();
    return;
  }
  // Checked before the payload is built, so a suppressed cycle creates no JSON.
  if (!state.should_send(signature_of(gestures), now)) return;
  OrderedJson fields = OrderedJson::object();
  fields["gestures"] = payloads(gestures);
  log_info("gesture recognition result", fields);
}

}  // namespace pellora::vision
