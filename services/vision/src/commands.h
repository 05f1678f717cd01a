// The command reader of a WebSocket vision run: carries out the core's commands one at a time
// against the run's state and answers them.
#pragma once

#include "vision_run.h"

namespace pellora::vision {

// Takes commands from `source` in arrival order and carries each out, replies included, before the
// next. Returns when the stream ends; fails when it breaks or a reply cannot be sent.
asio::awaitable<Status> handle_commands(CommandSource& source, VisionRun& run);

// Carries out one command.
asio::awaitable<Status> carry_out(const VisionCommand& command, VisionRun& run);

// Closes the camera, lists the cameras anew, opens the chosen one (none: the first listed) and
// reports the outcome: connected, or error and disconnected; then a health report.
asio::awaitable<Status> set_camera(VisionRun& run, std::optional<std::string> camera_id);

// Logs "camera unavailable" and sends "vision.error" (CAMERA_UNAVAILABLE) for the camera id shown.
asio::awaitable<Status> report_camera_unavailable(VisionRun& run, std::string camera_id, std::string error);

// Sends "vision.camera.connected" for the open camera (its label from `devices`) and logs it.
asio::awaitable<Status> report_camera_connected(VisionRun& run, const std::vector<CameraDevice>& devices);

// The camera-list report: "vision.health" with a fresh `cameras` list and no `cameraId`.
asio::awaitable<Status> send_camera_list(VisionRun& run);

}  // namespace pellora::vision
