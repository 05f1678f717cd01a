/*
 * Stands in for a camera by playing back queued frames, and holds two helpers that look up a
 * camera's id and label. Frames come only between open_device and close_device.
 */
#include "camera.h"

namespace pellora::vision {

MockCameraProvider::MockCameraProvider(std::deque<Frame> frames) : frames_(std::move(frames)) {}

std::vector<CameraDevice> MockCameraProvider::list_devices() { return {{kMockCameraId, kMockCameraLabel}}; }

Status MockCameraProvider::open_device(const std::optional<std::string>& camera_id) {
  // A missing or empty id selects the mock's own; any other id is accepted without a check against
  // list_devices.
  device_id_ = camera_id && !camera_id->empty() ? *camera_id : kMockCameraId;
  opened_ = true;
  return {};
}

std::optional<Frame> MockCameraProvider::read_frame() {
  if (!opened_) return std::nullopt;
  if (!frames_.empty()) {
    Frame f = std::move(frames_.front());
    frames_.pop_front();
    return f;
  }
  // An empty queue does not end the stream: black frames, 320 wide and 180 high, follow for as
  // long as the device is open.
  return Frame(180, 320, CV_8UC3, cv::Scalar(0, 0, 0));
}

void MockCameraProvider::close_device() { opened_ = false; }

ProviderHealth MockCameraProvider::health() const {
  return {opened_, "mock", opened_ ? std::optional<std::string>(device_id_) : std::nullopt};
}

// Falls back to "0" when the provider reports no id, as the mock does while closed.
std::string camera_id_from_health(const CameraProvider& provider) {
  auto id = provider.health().camera_id;
  return id && !id->empty() ? *id : "0";
}

std::optional<std::string> camera_label(const std::vector<CameraDevice>& devices,
                                        const std::optional<std::string>& camera_id) {
  if (!camera_id) return std::nullopt;
  for (const auto& d : devices) {
    if (d.id == *camera_id) return d.label;
  }
  return std::nullopt;
}

}  // namespace pellora::vision
