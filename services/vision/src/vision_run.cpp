/*
 * Turns camera frames into motion, face, gesture and health events and sends them over a WebSocket
 * or standard output. run picks the transport; both ways lead to run_vision, which builds the
 * detectors, announces the camera, starts the command reader when there is a command stream, and
 * then cycles over frames. The cycles and the reader share one VisionRun on the same executor
 * without a lock, so its mode or templates can change wherever the main task suspends. Clean-up
 * has a fixed order: the reader ends first, then the camera closes, then the connection.
 */
#include "vision_run.h"

#include <algorithm>
#include <exception>
#include <limits>

#include <fmt/format.h>
#include <boost/asio/co_spawn.hpp>

#include "address.h"
#include "commands.h"
#include "enrollment_step.h"
#include "face_detection.h"
#include "face_embedding.h"
#include "face_matching.h"
#include "gestures.h"
#include "motion.h"
#include "websocket_client.h"

namespace pellora::vision {
using common::Error;
using common::fail;

namespace {

// Seconds between health reports; the repeated "face recognition degraded" log line is paced by it
// too.
constexpr double kHealthIntervalSeconds = 10.0;

// The strings are taken by value so that the coroutine owns them across suspension; the client is
// a reference and must outlive the awaitable.
asio::awaitable<Status> send_over_client(VisionWebSocketClient& client, std::string service_id, std::string type,
                                         OrderedJson payload) {
  co_return co_await client.send(make_event(service_id, type, std::move(payload)));
}

asio::awaitable<Status> send_to_stdout(std::string service_id, std::string type, OrderedJson payload) {
  // An indent of -1 keeps the envelope on one line, and the replace handler substitutes invalid
  // UTF-8 where the default would throw.
  write_line(to_dict(make_event(service_id, type, std::move(payload)))
                 .dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
  co_return Status{};
}

// The command reader as a second task of the loop, with a way to stop it and learn how it ended.
class CommandReaderTask {
 public:
  // The completion handler holds `this`, so the object must stay in place until done_ is set; a
  // caller runs cancel() before destroying it.
  CommandReaderTask(const asio::any_io_executor& executor, CommandSource& source, VisionRun& run)
      : source_(source), done_(executor) {
    asio::co_spawn(executor, handle_commands(source, run), [this](const std::exception_ptr& error, Status status) {
      // An exception that escapes the reader becomes a failed Status, so cancel() has only one
      // kind of failure to pass on.
      if (error) {
        try {
          std::rethrow_exception(error);
        } catch (const std::exception& e) {
          status = fail(Error::message(e.what()));
        } catch (...) {
          status = fail(Error::message("command reader failed"));
        }
      }
      // The result is stored before the event is set, because whoever the event wakes may read it
      // at once.
      result_ = std::move(status);
      done_.set();
    });
  }

  // Stops the reader and waits for its end. A failure with which it had already ended comes out;
  // whatever happens to it because of the stop is swallowed.
  asio::awaitable<Status> cancel() {
    if (done_.is_set()) co_return result_;
    // For the WebSocket client this closes the whole connection, so nothing can be sent over it
    // afterwards.
    co_await source_.stop_commands();
    // Without this wait the reader could still use the run, and its handler this object, after
    // both are gone.
    co_await done_.wait();
    co_return Status{};
  }

  // True once the reader has ended on its own: the connection's command stream ended or broke.
  bool ended() const { return done_.is_set(); }
  // Set when the reader ends: a pause of the main task waits on it.
  AsyncEvent& end_event() { return done_; }

 private:
  CommandSource& source_;
  AsyncEvent done_;
  // Holds the reader's outcome only once done_ is set; until then it is just the default.
  Status result_;
};

// A camera that does not open is no failure here: the run reports it unavailable, then sends
// ready, camera_disconnected and a DEGRADED health report. Only a failed send stops the sequence.
asio::awaitable<Status> announce_camera(VisionRun& run) {
  // With no camera selected, events show the id "0", while open_device still receives the empty
  // optional.
  std::string shown_id = run.selected_camera.value_or("0");
  if (auto opened = run.camera->open_device(run.selected_camera); !opened) {
    if (auto s = co_await report_camera_unavailable(run, shown_id, opened.error().text); !s) co_return s;
  }
  OrderedJson ready{{"mode", mode_text(run.mode)}};
  if (auto s = co_await run.send(std::string(event::ready), std::move(ready)); !s) co_return s;
  if (run.camera->health().camera_connected) {
    if (auto s = co_await report_camera_connected(run, run.cameras); !s) co_return s;
  } else {
    OrderedJson disconnected{{"cameraId", shown_id}};
    if (auto s = co_await run.send(std::string(event::camera_disconnected), std::move(disconnected)); !s) co_return s;
  }
  co_return co_await send_health(run.send, *run.camera, run.mode, run.face_model_error);
}

// What a run detects with, made at its start and kept to its end.
struct RunPipelines {
  explicit RunPipelines(const Settings& s)
      : motion(s.motion_enter_threshold, s.motion_exit_threshold),
        machine(s.motion_enter_frames, s.motion_exit_frames),
        face_events(s.face_event_repeat_seconds),
        face_logs(s.face_event_repeat_seconds),
        gesture_events(s.gesture_event_repeat_seconds),
        gesture_logs(s.gesture_event_repeat_seconds) {}
  MotionDetector motion;
  MotionStateMachine machine;
  std::unique_ptr<FaceDetector> face_detector;
  // Null when no face model could be loaded; run_cycles then skips face_step, which dereferences
  // it.
  std::unique_ptr<FaceEmbedder> embedder;
  // Events and log lines keep separate repeat states with the same interval, so noting one does
  // not hold back the other.
  FaceEventState face_events;
  FaceEventState face_logs;
  // Empty when gestures are disabled in the settings; it can also be present but unavailable, so
  // callers ask gestures_run().
  std::optional<GestureDetector> gestures;
  FaceEventState gesture_events;
  FaceEventState gesture_logs;
  bool gestures_run() const { return gestures && gestures->available(); }
};

// True unless PELLORA_VISION_SUPPRESS_MEDIAPIPE_LOGS is "0" (read as it stands: no older name).
bool mute_recognizer_stderr() {
  const char* v = std::getenv("PELLORA_VISION_SUPPRESS_MEDIAPIPE_LOGS");
  return v == nullptr || std::string_view(v) != "0";
}

// The caller must have checked gestures_run(). The time is read once, after recognition, so the
// log and the event judge repeats by the same moment.
asio::awaitable<Status> gesture_step(VisionRun& run, RunPipelines& p, const Frame& frame, LoopClock& clock) {
  auto result = p.gestures->process(frame);
  if (!result) co_return common::fail(result.error());
  double now = clock.now();
  log_gesture_result(p.gesture_logs, result->gestures, now);
  co_return co_await send_gesture_result(run.send, p.gesture_events, result->gestures, now);
}

asio::awaitable<Status> motion_step(VisionRun& run, RunPipelines& p, const Frame& frame) {
  // The detector is told whether motion was under way before this frame, so it must run before the
  // state machine's update.
  auto reading = p.motion.process(frame, p.machine.in_motion());
  auto transition = p.machine.update(reading.active);
  if (transition == MotionTransition::None) co_return Status{};
  bool started = transition == MotionTransition::Started;
  OrderedJson payload{{"motionArea", reading.motion_area}};
  auto type = started ? event::motion_started : event::motion_ended;
  // The log line follows a successful send, so it is not written for an event that failed to go
  // out.
  if (auto s = co_await run.send(std::string(type), std::move(payload)); !s) co_return s;
  log_info(started ? "motion started" : "motion ended", OrderedJson{{"motionArea", round_to(reading.motion_area, 4)}});
  co_return Status{};
}

// One line per template set, when some of its templates cannot be compared with this run's
// embeddings: how many, and why.
void report_skipped_templates(VisionRun& run, const FaceMatcher& matcher,
                              const std::vector<FaceEmbedding>& embeddings) {
  // Waits for the first frame that yields an embedding, since the comparison needs one. The flag
  // is then set even when no template is skipped, so the check is not repeated each frame.
  if (embeddings.empty() || run.skipped_templates_reported) return;
  run.skipped_templates_reported = true;
  auto skipped = matcher.incomparable(embeddings.front());
  if (skipped.empty()) return;
  OrderedJson reasons = OrderedJson::object();
  // Counts templates per reason: the reasons a, b, a give {"a": 2, "b": 1}.
  for (const auto& s : skipped) reasons[s.reason] = reasons.value(s.reason, 0) + 1;
  log_info("face templates skipped", OrderedJson{{"skippedCount", skipped.size()},
                                                 {"templateCount", run.templates.size()},
                                                 {"reasons", std::move(reasons)}});
}

asio::awaitable<Status> face_step(VisionRun& run, RunPipelines& p, const Frame& frame, LoopClock& clock) {
  // Built anew on each call, so templates replaced by a command count from the next frame on.
  FaceMatcher matcher(run.templates, run.settings.face_match_threshold, run.settings.face_ambiguity_margin);
  FaceEmbeddingPipeline embedding(*p.face_detector, *p.embedder);
  FaceMatchingPipeline pipeline(embedding, matcher);
  auto result = pipeline.process(frame);
  if (!result) co_return common::fail(result.error());
  report_skipped_templates(run, matcher, result->embeddings);
  if (run.mode == VisionMode::Enrollment) {
    // In enrollment mode without a running enrollment the frame is still processed, but no event
    // is sent.
    if (run.enrollment) co_return co_await send_enrollment_result(run.send, *run.enrollment, *result);
    co_return Status{};
  }
  if (run.mode != VisionMode::Identification) co_return Status{};
  double now = clock.now();
  log_face_result(p.face_logs, result->matches, result->detected_count, result->accepted_count, now);
  // Accepted faces are counted when there are any, else the detected ones: 3 detected with 2
  // accepted gives 2, and 3 detected with none accepted gives 3.
  std::size_t face_count = result->accepted_count > 0 ? result->accepted_count : result->detected_count;
  co_return co_await send_face_result(run.send, p.face_events, result->matches, face_count, now,
                                      run.settings.face_ambiguity_margin);
}

// The cycles of a run, until the camera stops delivering frames, the connection ends (its command
// reader ended: the run's clean-up takes its outcome from the reader) or something fails.
asio::awaitable<Status> run_cycles(VisionRun& run, RunPipelines& p, LoopClock& clock, double pause,
                                   CommandReaderTask* reader) {
  // Any time minus negative infinity is infinite, so the first cycle sends health and may run a
  // gesture pass without waiting out an interval.
  const double never = -std::numeric_limits<double>::infinity();
  double last_health = never;
  double last_gesture_pass = never;
  for (;;) {
    if (reader && reader->ended()) co_return Status{};
    auto frame = run.camera->read_frame();
    // A missing frame ends the run; the outcome is that of this last send, so a delivered event
    // gives a successful end.
    if (!frame) co_return co_await run.send(std::string(event::camera_disconnected), OrderedJson::object());

    // The mode is read afresh at each step, because a command may change it during a send. In Off
    // mode frames are still read and health is still sent.
    if (run.mode != VisionMode::Off) {
      if (auto s = co_await motion_step(run, p, *frame); !s) co_return s;
    }
    if (run.mode == VisionMode::Identification || run.mode == VisionMode::Enrollment) {
      if (p.embedder) {
        if (auto s = co_await face_step(run, p, *frame, clock); !s) co_return s;
      } else if (clock.now() - last_health >= kHealthIntervalSeconds) {
        log_info("face recognition degraded", OrderedJson{{"reason", run.face_model_error.value_or("")}});
      }
    }

    // The test for a positive rate comes before the division. A gesture_fps of 5 asks for at least
    // 0.2 seconds since the last pass.
    if (run.mode == VisionMode::Identification && p.gestures_run() && run.settings.gesture_fps > 0 &&
        clock.now() - last_gesture_pass >= 1.0 / run.settings.gesture_fps) {
      if (auto s = co_await gesture_step(run, p, *frame, clock); !s) co_return s;
      // Measured from the end of a pass: at 5 per second, a pass taking 0.05 seconds puts the
      // starts at least 0.25 seconds apart.
      last_gesture_pass = clock.now();
    }

    double now = clock.now();
    if (now - last_health >= kHealthIntervalSeconds) {
      if (auto s = co_await send_health(run.send, *run.camera, run.mode, run.face_model_error); !s) co_return s;
      last_health = now;
    }
    // The pause comes on top of the cycle's own work, so the real rate is below the configured
    // one. The reader's end event is passed along so that a lost connection need not wait out the
    // pause.
    co_await clock.pause(pause, reader ? &reader->end_event() : nullptr);
  }
}

}  // namespace

common::Result<std::unique_ptr<FaceDetector>> make_face_detector(const Settings& settings) {
  FaceQualityChecker checker(settings.face_min_size_ratio, settings.face_min_brightness, settings.face_min_sharpness);
  auto haar = HaarFaceDetector::create(find_haar_cascade(), checker);
  if (!haar) return common::fail(haar.error());
  return std::unique_ptr<FaceDetector>(std::move(*haar));
}

std::unique_ptr<CameraProvider> make_camera_provider(const Settings& settings) {
  if (settings.provider == "mock") return std::make_unique<MockCameraProvider>();
  return std::make_unique<OpenCvCameraProvider>(settings.camera_backend);
}

asio::awaitable<Status> send_health(const SendEvent& send, const CameraProvider& camera, VisionMode mode,
                                    const std::optional<std::string>& face_model_error) {
  auto health = camera.health();
  OrderedJson payload = OrderedJson::object();
  // A missing face model alone gives DEGRADED, even with the camera connected.
  payload["status"] = health.camera_connected && !face_model_error ? "READY" : "DEGRADED";
  payload["cameraConnected"] = health.camera_connected;
  payload["mode"] = mode_text(mode);
  payload["cameraId"] = health.camera_id ? OrderedJson(*health.camera_id) : OrderedJson(nullptr);
  co_return co_await send(std::string(event::health), std::move(payload));
}

double loop_pause_seconds(const Settings& settings, bool gesture_recognizer_loaded) {
  double gesture_fps = gesture_recognizer_loaded ? settings.gesture_fps : 0.0;
  // With motion_fps 2 and gesture_fps 10 the pause is 0.1 seconds with a recognizer and 0.5
  // without. The floor of 0.1 avoids dividing by zero and caps the pause at 10 seconds.
  return 1.0 / std::max({settings.motion_fps, gesture_fps, 0.1});
}

asio::awaitable<Status> run_vision(SendEvent send, CommandSource* commands, const VisionDeps& deps) {
  SteadyLoopClock steady;
  LoopClock& clock = deps.clock ? *deps.clock : steady;

  // Read again for each run, while the address, service id and secret of a WebSocket connection
  // come from the settings that `run` read once.
  auto settings = load_settings();
  if (!settings) co_return fail(settings.error());
  auto mode = parse_mode(settings->mode);
  if (!mode) co_return fail(Error::message(fmt::format("unknown vision mode: \"{}\"", settings->mode)));

  VisionRun run;
  // The local settings are moved from here on; everything below uses run.settings.
  run.settings = std::move(*settings);
  run.mode = *mode;
  run.send = std::move(send);
  run.camera = deps.make_camera ? deps.make_camera(run.settings) : make_camera_provider(run.settings);

  RunPipelines pipelines(run.settings);
  auto detector = deps.make_face_detector ? deps.make_face_detector(run.settings) : make_face_detector(run.settings);
  // A missing detector ends the run, whereas a missing embedder or gesture recognizer only
  // degrades it.
  if (!detector) co_return fail(detector.error());
  pipelines.face_detector = std::move(*detector);
  auto [embedder, face_error] = deps.load_embedder ? deps.load_embedder(run.settings)
                                                   : load_face_embedder(run.settings);
  pipelines.embedder = std::move(embedder);
  run.face_model_error = std::move(face_error);
  if (run.face_model_error) log_info("face recognition degraded", OrderedJson{{"reason", *run.face_model_error}});
  if (run.settings.gesture_enabled) {
    RecognizerFactory factory = deps.make_gesture_recognizer ? RecognizerFactory(deps.make_gesture_recognizer)
                                                             : system_recognizer_factory();
    pipelines.gestures.emplace(run.settings.gesture_model_path, run.settings.gesture_min_confidence,
                               mute_recognizer_stderr(), factory);
    if (auto reason = pipelines.gestures->degraded_reason())
      log_info("gesture recognition degraded", OrderedJson{{"reason", *reason}});
  }

  run.cameras = run.camera->list_devices();
  if (!run.cameras.empty()) run.selected_camera = run.cameras.front().id;

  // Declared after the run it refers to, and built in place because its handler keeps its address.
  std::optional<CommandReaderTask> reader;
  Status result;
  std::exception_ptr thrown;
  try {
    // The announcement is finished before the reader starts, so no command is handled ahead of the
    // ready event.
    result = co_await announce_camera(run);
    if (result) {
      if (commands) reader.emplace(co_await asio::this_coro::executor, *commands, run);
      result = co_await run_cycles(run, pipelines, clock, loop_pause_seconds(run.settings, pipelines.gestures_run()),
                                   reader ? &*reader : nullptr);
    }
  } catch (...) {
    // A catch block may not contain co_await, so the exception is kept and rethrown after the
    // clean-up.
    thrown = std::current_exception();
  }
  if (reader) {
    auto reader_end = co_await reader->cancel();
    // The reader's failure counts only when the cycles ended well; an earlier failure is kept.
    // This is how a broken connection, which run_cycles reports as success, becomes a failed run.
    if (!reader_end && result) result = reader_end;
  }
  // Comes after the reader has ended, since commands work on the same run and its camera.
  run.camera->close_device();
  if (thrown) std::rethrow_exception(thrown);
  co_return result;
}

SendEvent stdout_sender(std::string service_id) {
  // Each call copies the id into the coroutine, so a pending send does not depend on this function
  // object.
  return [service_id = std::move(service_id)](std::string type, OrderedJson payload) {
    return send_to_stdout(service_id, std::move(type), std::move(payload));
  };
}

asio::awaitable<Status> run_once(const Settings& settings, const VisionDeps& deps) {
  VisionWebSocketClient client(settings.core_url, settings.service_secret.value_or(""), deps.parse_executor);
  if (auto s = co_await client.connect(); !s) co_return s;
  log_info("vision connected", OrderedJson{{"coreUrl", redact_address(settings.core_url)},
                                           {"provider", settings.provider},
                                           {"mode", settings.mode}});
  // Refers to the local client, so it must not be used after run_once returns.
  SendEvent send = [&client, id = settings.service_id](std::string type, OrderedJson payload) {
    return send_over_client(client, id, std::move(type), std::move(payload));
  };
  Status result;
  std::exception_ptr thrown;
  try {
    result = co_await run_vision(send, &client, deps);
  } catch (...) {
    thrown = std::current_exception();
  }
  // Needed when the run ended before a reader existed. If stopping the reader has already closed
  // the connection, the client skips the second close handshake.
  co_await client.close();
  if (thrown) std::rethrow_exception(thrown);
  co_return result;
}

asio::awaitable<void> run_with_reconnect(std::function<asio::awaitable<Status>()> connection, LoopClock& clock,
                                         double delay) {
  for (;;) {
    Status status;
    try {
      // A cancel is rethrown instead of being logged and retried; other standard exceptions count
      // as a failed connection.
      status = co_await connection();
    } catch (const Cancelled&) {
      throw;
    } catch (const std::exception& e) {
      status = fail(Error::message(e.what()));
    }
    if (!status) log_error("vision websocket disconnected", OrderedJson{{"error", status.error().text}});
    // A successful end also waits and reconnects, only without the log line. A cancel thrown by
    // the pause leaves the loop too, as no handler surrounds it.
    co_await clock.pause(delay);
  }
}

asio::awaitable<Status> run(const VisionDeps& deps) {
  auto settings = load_settings();
  if (!settings) co_return fail(settings.error());
  if (settings->transport == "stdout") {
    co_return co_await run_vision(stdout_sender(settings->service_id), nullptr, deps);
  }
  // Checked before the loop, so a missing secret fails at once instead of being retried for ever.
  if (!settings->service_secret || settings->service_secret->empty()) {
    co_return fail(
        Error::message("PELLORA_VISION_SECRET is not set: the core's vision socket needs the shared secret"));
  }
  SteadyLoopClock steady;
  LoopClock& clock = deps.clock ? *deps.clock : steady;
  const Settings& s = *settings;
  // The lambda refers to the settings and dependencies; the settings live in this coroutine's
  // frame, which lasts as long as the loop.
  co_await run_with_reconnect([&s, &deps] { return run_once(s, deps); }, clock);
  co_return Status{};
}

}  // namespace pellora::vision
