// Camera providers: where frames come from. The mock provider serves queued frames and then black
// ones; the OpenCV provider reads a real camera through OpenCV video capture.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "pellora/common/error.h"

namespace pellora::vision {

using common::Status;

// 8-bit samples; three channels in blue, green, red order, or one grey channel.
using Frame = cv::Mat;

// The frame in one grey channel: a three-channel frame converted from blue, green, red
// (0.299 red + 0.587 green + 0.114 blue), a one-channel frame as it is.
cv::Mat grey_frame(const Frame& frame);

struct CameraDevice {
  std::string id;
  std::string label;
};

struct ProviderHealth {
  bool camera_connected = false;
  std::string provider;
  std::optional<std::string> camera_id;
};

class CameraProvider {
 public:
  virtual ~CameraProvider() = default;
  virtual std::vector<CameraDevice> list_devices() = 0;
  // Opens the camera with that id (none: the provider's default). Fails when none could be opened.
  virtual Status open_device(const std::optional<std::string>& camera_id) = 0;
  // The next frame, or none when there is none to be had.
  virtual std::optional<Frame> read_frame() = 0;
  virtual void close_device() = 0;
  virtual ProviderHealth health() const = 0;
};

inline constexpr const char* kMockCameraId = "mock-camera-01";
inline constexpr const char* kMockCameraLabel = "Pellora Mock Camera";

class MockCameraProvider final : public CameraProvider {
 public:
  explicit MockCameraProvider(std::deque<Frame> frames = {});
  std::vector<CameraDevice> list_devices() override;
  Status open_device(const std::optional<std::string>& camera_id) override;
  std::optional<Frame> read_frame() override;
  void close_device() override;
  ProviderHealth health() const override;

 private:
  std::deque<Frame> frames_;
  Frame black_;
  bool opened_ = false;
  std::string device_id_ = kMockCameraId;
};

// One capture of OpenCV (or a stand-in for it in tests).
class Capture {
 public:
  virtual ~Capture() = default;
  virtual bool is_opened() const = 0;
  virtual bool read(Frame& frame) = 0;
  virtual void release() = 0;
};

// What a capture opens: a camera index, or a device path such as /dev/video2.
using CaptureSource = std::variant<int, std::string>;

// Opens a capture of a camera with an OpenCV capture API (cv::VideoCaptureAPIs).
using CaptureFactory = std::function<std::unique_ptr<Capture>(const CaptureSource& source, int api)>;

inline constexpr const char* kCaptureModuleName = "vessa_vision_capture.so";

// The factory over cv::VideoCapture, from the capture module beside the program (loaded on the
// first call and kept). Fails with the loader's text when the module cannot be loaded.
common::Result<CaptureFactory> opencv_capture_factory();

// The capture APIs tried, in order, for a back-end name (compared without case) on an operating
// system ("windows", "linux", other). On Linux cameras open through Video4Linux2 only: OpenCV's own
// choice of back end probes every back end it has on each open, and one of them leaks.
std::vector<int> backend_list(std::string_view backend_name, std::string_view os_name);

// The operating system's name as backend_list takes it.
std::string_view current_os_name();

class OpenCvCameraProvider final : public CameraProvider {
 public:
  // Without a factory (the capture module did not load) no camera is listed and every open fails,
  // naming the reason.
  OpenCvCameraProvider(const std::string& backend_name,
                       common::Result<CaptureFactory> factory = opencv_capture_factory(),
                       const std::string& os_name = std::string(current_os_name()));
  ~OpenCvCameraProvider() override;
  std::vector<CameraDevice> list_devices() override;
  Status open_device(const std::optional<std::string>& camera_id) override;
  std::optional<Frame> read_frame() override;
  void close_device() override;
  ProviderHealth health() const override;

 private:
  std::string backend_;
  std::vector<int> apis_;
  CaptureFactory factory_;
  std::string factory_error_;
  std::unique_ptr<Capture> capture_;
  std::optional<std::string> device_id_;
};

// The provider's camera id when it reports a non-empty one, else "0".
std::string camera_id_from_health(const CameraProvider& provider);
// The label of the first listed device with that id, or none.
std::optional<std::string> camera_label(const std::vector<CameraDevice>& devices,
                                        const std::optional<std::string>& camera_id);

}  // namespace pellora::vision
