#include "vision_run.h"

#include <algorithm>
#include <exception>
#include <limits>

#include <boost/asio/co_spawn.hpp>
#include <fmt/format.h>

#include "address.h"
#include "commands.h"
#include "websocket_client.h"

namespace pellora::vision {
using common::Error;
using common::fail;

namespace {

constexpr double kHealthIntervalSeconds = 10.0;

asio::awaitable<Status> send_over_client(VisionWebSocketClient& client, std::string service_id, std::string type,
                                         OrderedJson payload) {
  co_return co_await client.send(make_event(service_id, type, std::move(payload)));
}

asio::awaitable<Status> send_to_stdout(std::string service_id, std::string type, OrderedJson payload) {
  write_line(to_dict(make_event(service_id, type, std::move(payload)))
                 .dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
  co_return Status{};
}

// The command reader as a second task of the loop, with a way to stop it and learn how it ended.
class CommandReaderTask {
 public:
  CommandReaderTask(const asio::any_io_executor& executor, CommandSource& source, VisionRun& run)
      : source_(source), done_(executor) {
    asio::co_spawn(executor, handle_commands(source, run), [this](std::exception_ptr error, Status status) {
      if (error) {
        try {
          std::rethrow_exception(error);
        } catch (const std::exception& e) {
          status = fail(Error::message(e.what()));
        } catch (...) {
          status = fail(Error::message("command reader failed"));
        }
      }
      result_ = std::move(status);
      done_.set();
    });
  }

  // Stops the reader and waits for its end. A failure with which it had already ended comes out;
  // whatever happens to it because of the stop is swallowed.
  asio::awaitable<Status> cancel() {
    if (done_.is_set()) co_return result_;
    co_await source_.stop_commands();
    co_await done_.wait();
    co_return Status{};
  }

 private:
  CommandSource& source_;
  AsyncEvent done_;
  Status result_;
};

asio::awaitable<Status> announce_camera(VisionRun& run) {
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

// The cycles of a run, until the camera stops delivering frames or something fails.
asio::awaitable<Status> run_cycles(VisionRun& run, LoopClock& clock, double pause) {
  const double never = -std::numeric_limits<double>::infinity();
  double last_health = never;
  for (;;) {
    auto frame = run.camera->read_frame();
    if (!frame) co_return co_await run.send(std::string(event::camera_disconnected), OrderedJson::object());

    double now = clock.now();
    if (now - last_health >= kHealthIntervalSeconds) {
      if (auto s = co_await send_health(run.send, *run.camera, run.mode, run.face_model_error); !s) co_return s;
      last_health = now;
    }
    co_await clock.pause(pause);
  }
}

}  // namespace

std::unique_ptr<CameraProvider> make_camera_provider(const Settings& settings) {
  if (settings.provider == "mock") return std::make_unique<MockCameraProvider>();
  return std::make_unique<OpenCvCameraProvider>(settings.camera_backend);
}

asio::awaitable<Status> send_health(const SendEvent& send, const CameraProvider& camera, VisionMode mode,
                                    const std::optional<std::string>& face_model_error) {
  auto health = camera.health();
  OrderedJson payload = OrderedJson::object();
  payload["status"] = health.camera_connected && !face_model_error ? "READY" : "DEGRADED";
  payload["cameraConnected"] = health.camera_connected;
  payload["mode"] = mode_text(mode);
  payload["cameraId"] = health.camera_id ? OrderedJson(*health.camera_id) : OrderedJson(nullptr);
  co_return co_await send(std::string(event::health), std::move(payload));
}

double loop_pause_seconds(const Settings& settings, bool gesture_recognizer_loaded) {
  double gesture_fps = gesture_recognizer_loaded ? settings.gesture_fps : 0.0;
  return 1.0 / std::max({settings.motion_fps, gesture_fps, 0.1});
}

asio::awaitable<Status> run_vision(SendEvent send, CommandSource* commands, const VisionDeps& deps) {
  SteadyLoopClock steady;
  LoopClock& clock = deps.clock ? *deps.clock : steady;

  auto settings = load_settings();
  if (!settings) co_return fail(settings.error());
  auto mode = parse_mode(settings->mode);
  if (!mode) co_return fail(Error::message(fmt::format("unknown vision mode: \"{}\"", settings->mode)));

  VisionRun run;
  run.settings = std::move(*settings);
  run.mode = *mode;
  run.send = std::move(send);
  run.camera = deps.make_camera ? deps.make_camera(run.settings) : make_camera_provider(run.settings);

  run.cameras = run.camera->list_devices();
  if (!run.cameras.empty()) run.selected_camera = run.cameras.front().id;

  std::optional<CommandReaderTask> reader;
  Status result;
  std::exception_ptr thrown;
  try {
    result = co_await announce_camera(run);
    if (result) {
      if (commands) reader.emplace(co_await asio::this_coro::executor, *commands, run);
      result = co_await run_cycles(run, clock, loop_pause_seconds(run.settings, false));
    }
  } catch (...) {
    thrown = std::current_exception();
  }
  if (reader) {
    auto reader_end = co_await reader->cancel();
    if (!reader_end && result) result = reader_end;
  }
  run.camera->close_device();
  if (thrown) std::rethrow_exception(thrown);
  co_return result;
}

SendEvent stdout_sender(std::string service_id) {
  return [service_id = std::move(service_id)](std::string type, OrderedJson payload) {
    return send_to_stdout(service_id, std::move(type), std::move(payload));
  };
}

asio::awaitable<Status> run_once(const Settings& settings, const VisionDeps& deps) {
  VisionWebSocketClient client(settings.core_url, settings.service_secret.value_or(""));
  if (auto s = co_await client.connect(); !s) co_return s;
  log_info("vision connected", OrderedJson{{"coreUrl", redact_address(settings.core_url)},
                                           {"provider", settings.provider},
                                           {"mode", settings.mode}});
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
  co_await client.close();
  if (thrown) std::rethrow_exception(thrown);
  co_return result;
}

asio::awaitable<void> run_with_reconnect(std::function<asio::awaitable<Status>()> connection, LoopClock& clock,
                                         double delay) {
  for (;;) {
    Status status;
    try {
      status = co_await connection();
    } catch (const Cancelled&) {
      throw;
    } catch (const std::exception& e) {
      status = fail(Error::message(e.what()));
    }
    if (!status) log_error("vision websocket disconnected", OrderedJson{{"error", status.error().text}});
    co_await clock.pause(delay);
  }
}

asio::awaitable<Status> run(const VisionDeps& deps) {
  auto settings = load_settings();
  if (!settings) co_return fail(settings.error());
  if (settings->transport == "stdout") {
    co_return co_await run_vision(stdout_sender(settings->service_id), nullptr, deps);
  }
  if (!settings->service_secret || settings->service_secret->empty()) {
    co_return fail(Error::message("PELLORA_VISION_SECRET is not set: the core's vision socket needs the shared secret"));
  }
  SteadyLoopClock steady;
  LoopClock& clock = deps.clock ? *deps.clock : steady;
  const Settings& s = *settings;
  co_await run_with_reconnect([&s, &deps] { return run_once(s, deps); }, clock);
  co_return Status{};
}

}  // namespace pellora::vision
