// A camera for tests and demos that replays the pictures of a folder, in name order and then again
// from the first, so that a sidecar run sees faces without a real camera.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camera.h"

namespace pellora::vision {

inline constexpr const char* kReplayCameraId = "replay-camera-01";
inline constexpr const char* kReplayCameraLabel = "Pellora Replay Camera";

// The pictures of `folder` (files whose names end in .png, .jpg, .jpeg, .bmp or .ppm, any case), in
// name order. Fails, naming the folder or the file, when the folder cannot be listed, holds no such
// file, or one of them is not a readable picture.
common::Result<std::vector<Frame>> read_replay_frames(const std::filesystem::path& folder);

class ReplayCameraProvider final : public CameraProvider {
 public:
  // The frames to replay; none makes a camera whose open fails.
  explicit ReplayCameraProvider(std::vector<Frame> frames);

  std::vector<CameraDevice> list_devices() override;
  Status open_device(const std::optional<std::string>& camera_id) override;
  std::optional<Frame> read_frame() override;
  void close_device() override;
  ProviderHealth health() const override;

 private:
  std::vector<Frame> frames_;
  std::size_t next_ = 0;
  bool opened_ = false;
  std::string device_id_ = kReplayCameraId;
};

}  // namespace pellora::vision
