// The spine of the sidecar: the transports, the reconnect loop and one vision run (its start
// sequence and its cycles).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <utility>  // Boost 1.74's awaitable.hpp uses std::exchange without it

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "async_support.h"
#include "camera.h"
#include "command_source.h"
#include "enrollment.h"
#include "face_records.h"
#include "log.h"
#include "pellora/common/error.h"
#include "protocol.h"
#include "send_event.h"
#include "settings.h"

namespace pellora::vision {

class FaceDetector;
class FaceEmbedder;
class GestureRecognizer;

// What a vision run is built from. Every member has a default; tests replace some.
struct VisionDeps {
  // The loop's clock and pauses; none: the steady clock.
  LoopClock* clock = nullptr;
  // The camera provider for a run's settings; none: mock or OpenCV by `provider`.
  std::function<std::unique_ptr<CameraProvider>(const Settings&)> make_camera;
  // The face detector; none: the Haar cascade with the quality gate of the settings.
  std::function<common::Result<std::unique_ptr<FaceDetector>>(const Settings&)> make_face_detector;
  // The face embedder or the reason there is none; none: load_face_embedder.
  std::function<std::pair<std::unique_ptr<FaceEmbedder>, std::optional<std::string>>(const Settings&)> load_embedder;
  // Makes the hand-gesture recognizer from its model file; none: this system's recognizer.
  std::function<common::Result<std::unique_ptr<GestureRecognizer>>(const std::filesystem::path&, double)>
      make_gesture_recognizer;
  // Where the connection's commands are parsed (a thread beside the event loop, so that a large
  // template set does not hold the cycles); its owner stops and joins it before the event loop goes.
  // None: on the event loop.
  std::optional<asio::any_io_executor> parse_executor;
};

// The provider the settings ask for: "mock" gives the mock camera, anything else the OpenCV camera.
std::unique_ptr<CameraProvider> make_camera_provider(const Settings& settings);

// The Haar face detector with the settings' quality gate; fails when the cascade cannot be loaded.
common::Result<std::unique_ptr<FaceDetector>> make_face_detector(const Settings& settings);

// The state of one vision run, shared by its main task and its command reader (one thread).
struct VisionRun {
  Settings settings;
  VisionMode mode = VisionMode::MotionOnly;
  std::optional<std::string> selected_camera;
  std::unique_ptr<CameraProvider> camera;
  std::vector<CameraDevice> cameras;
  std::optional<std::string> face_model_error;
  std::vector<FaceIdentityTemplate> templates;
  // Whether the templates that cannot be compared with the embedder were counted in the log (once
  // per template set).
  bool skipped_templates_reported = false;
  std::optional<EnrollmentState> enrollment;
  SendEvent send;
};

// Sends "vision.health": READY when the camera is connected and the face model loaded.
asio::awaitable<Status> send_health(const SendEvent& send, const CameraProvider& camera, VisionMode mode,
                                    const std::optional<std::string>& face_model_error);

// 1 / max(motion_fps, gesture_fps when gestures run else 0, 0.1).
double loop_pause_seconds(const Settings& settings, bool gesture_recognizer_loaded);

// One vision run. Returns when the camera stops delivering frames; fails on any other end.
// `commands` is the connection's command stream, or none over the standard-output transport.
asio::awaitable<Status> run_vision(SendEvent send, CommandSource* commands, const VisionDeps& deps);

// A SendEvent that writes each event's envelope as one line to standard output.
SendEvent stdout_sender(std::string service_id);

// One WebSocket connection and its vision run, with the settings `run` read.
asio::awaitable<Status> run_once(const Settings& settings, const VisionDeps& deps);

// Runs `connection` for ever; logs each failure as "vision websocket disconnected" and waits `delay`
// seconds after every end. Only Cancelled ends it.
asio::awaitable<void> run_with_reconnect(std::function<asio::awaitable<Status>()> connection, LoopClock& clock,
                                         double delay = 2.0);

// Reads the settings and runs the chosen transport: returns after the one run over standard output,
// never over the WebSocket transport. Fails on unreadable settings or a failed standard-output run.
asio::awaitable<Status> run(const VisionDeps& deps);

}  // namespace pellora::vision
