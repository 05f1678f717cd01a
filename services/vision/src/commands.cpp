/*
 * Takes commands from the source one at a time, applies each to the shared VisionRun and sends any
 * answer before fetching the next. A failed send or a broken source ends the loop with that error,
 * while a camera that does not open is reported in events and the loop goes on.
 */
#include "commands.h"

#include <variant>

namespace pellora::vision {

// The strings are taken by value so that the coroutine owns them while the send is suspended. The
// status returned is that of the send, not of the camera.
asio::awaitable<Status> report_camera_unavailable(VisionRun& run, std::string camera_id, std::string error) {
  log_error("camera unavailable",
            OrderedJson{{"provider", run.settings.provider}, {"cameraId", camera_id}, {"error", error}});
  OrderedJson payload{{"code", "CAMERA_UNAVAILABLE"}, {"message", error}, {"cameraId", camera_id}};
  co_return co_await run.send(std::string(event::error), std::move(payload));
}

asio::awaitable<Status> report_camera_connected(VisionRun& run, const std::vector<CameraDevice>& devices) {
  std::string connected_id = camera_id_from_health(*run.camera);
  auto label = camera_label(devices, run.selected_camera);
  // The id comes from the provider's health but the label is looked up by the selected id; when no
  // listed device matches, the label is sent as null.
  OrderedJson payload{{"cameraId", connected_id}, {"label", label ? OrderedJson(*label) : OrderedJson(nullptr)}};
  if (auto s = co_await run.send(std::string(event::camera_connected), std::move(payload)); !s) co_return s;
  log_info("camera connected", OrderedJson{{"provider", run.settings.provider}, {"cameraId", connected_id}});
  co_return Status{};
}

asio::awaitable<Status> send_camera_list(VisionRun& run) {
  auto health = run.camera->health();
  OrderedJson cameras = OrderedJson::array();
  for (const auto& device : run.camera->list_devices())
    cameras.push_back(OrderedJson{{"id", device.id}, {"label", device.label}});
  OrderedJson payload = OrderedJson::object();
  // A connected camera is not enough for READY: a face model error alone gives DEGRADED.
  payload["status"] = health.camera_connected && !run.face_model_error ? "READY" : "DEGRADED";
  payload["cameraConnected"] = health.camera_connected;
  payload["mode"] = mode_text(run.mode);
  payload["cameras"] = std::move(cameras);
  co_return co_await run.send(std::string(event::health), std::move(payload));
}

asio::awaitable<Status> set_camera(VisionRun& run, std::optional<std::string> camera_id) {
  // The old camera is closed before the new one is tried, so a failed open does not bring the old
  // one back.
  run.camera->close_device();
  std::vector<CameraDevice> devices = run.camera->list_devices();
  run.selected_camera = std::move(camera_id);
  // With no id asked for, the first listed device is chosen. If none is listed the selection stays
  // empty, the provider opens its default, and a failure is reported under the id "0".
  if (!run.selected_camera && !devices.empty()) run.selected_camera = devices.front().id;
  std::string shown_id = run.selected_camera.value_or("0");
  // Failure sends the error, then the disconnection, then health; success sends the connection,
  // then health. Either way the new selection is kept, and the first failed send skips the rest.
  if (auto opened = run.camera->open_device(run.selected_camera); !opened) {
    if (auto s = co_await report_camera_unavailable(run, shown_id, opened.error().text); !s) co_return s;
    OrderedJson disconnected{{"cameraId", shown_id}};
    if (auto s = co_await run.send(std::string(event::camera_disconnected), std::move(disconnected)); !s) co_return s;
    co_return co_await send_health(run.send, *run.camera, run.mode, run.face_model_error);
  }
  if (auto s = co_await report_camera_connected(run, devices); !s) co_return s;
  co_return co_await send_health(run.send, *run.camera, run.mode, run.face_model_error);
}

asio::awaitable<Status> carry_out(const VisionCommand& command, VisionRun& run) {
  if (auto* c = std::get_if<ModeSetCommand>(&command)) {
    run.mode = c->mode;
    co_return co_await send_health(run.send, *run.camera, c->mode, run.face_model_error);
  }
  if (auto* c = std::get_if<CameraSelectCommand>(&command)) co_return co_await set_camera(run, c->camera_id);
  if (auto* c = std::get_if<FaceTemplatesSetCommand>(&command)) {
    // The new set replaces the old one whole. Clearing the flag lets skipped templates be reported
    // afresh for it, and no event is sent in answer.
    run.templates = c->templates;
    run.skipped_templates_reported = false;
    log_info("face templates updated", OrderedJson{{"templateCount", run.templates.size()}});
    co_return Status{};
  }
  if (auto* c = std::get_if<EnrollmentStartCommand>(&command)) {
    // A start during a running enrollment replaces its state, so nothing gathered for the earlier
    // session carries over.
    run.enrollment = EnrollmentState{c->session_id, c->model_version, c->required_poses, {}, std::nullopt};
    run.mode = VisionMode::Enrollment;
    co_return co_await send_health(run.send, *run.camera, VisionMode::Enrollment, run.face_model_error);
  }
  if (std::holds_alternative<StatusRequestCommand>(command)) {
    co_return co_await send_health(run.send, *run.camera, run.mode, run.face_model_error);
  }
  if (std::holds_alternative<EnrollmentCancelCommand>(command)) {
    // Cancelling goes to Identification whatever the mode was before, even if no enrollment was
    // running.
    run.enrollment.reset();
    run.mode = VisionMode::Identification;
    co_return co_await send_health(run.send, *run.camera, VisionMode::Identification, run.face_model_error);
  }
  // CameraListCommand
  co_return co_await send_camera_list(run);
}

asio::awaitable<Status> handle_commands(CommandSource& source, VisionRun& run) {
  for (;;) {
    auto next = co_await source.next_command();
    // The outer result holds a broken stream and the inner optional its normal end, so both are
    // tested before the double dereference below.
    if (!next) co_return common::fail(next.error());
    if (!*next) co_return Status{};
    if (auto s = co_await carry_out(**next, run); !s) co_return s;
  }
}

}  // namespace pellora::vision
