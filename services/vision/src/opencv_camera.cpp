#include <sys/utsname.h>

#include <charconv>

#include <fmt/format.h>
#include <opencv2/videoio.hpp>

#include "camera.h"
#include "pellora/common/utf8.h"

namespace pellora::vision {
using common::Error;
using common::fail;

namespace {

constexpr int kProbedIndices = 5;

class OpenCvCapture final : public Capture {
 public:
  OpenCvCapture(int index, int api) {
    try {
      capture_.open(index, api);
    } catch (const cv::Exception&) {
      // A back end that throws on open counts as one that did not open.
    }
  }
  bool is_opened() const override {
    try {
      return capture_.isOpened();
    } catch (const cv::Exception&) {
      return false;
    }
  }
  bool read(Frame& frame) override {
    try {
      return capture_.read(frame) && !frame.empty();
    } catch (const cv::Exception&) {
      return false;
    }
  }
  void release() override {
    try {
      capture_.release();
    } catch (const cv::Exception&) {
    }
  }

 private:
  cv::VideoCapture capture_;
};

// The camera index of an id: whole decimal digits with an optional sign and white space around,
// fitting an int; empty or none is 0.
common::Result<int> camera_index(const std::optional<std::string>& id) {
  if (!id || id->empty()) return 0;
  std::string_view t = common::is_valid_utf8(*id) ? common::trim_unicode_ws(*id) : std::string_view{};
  if (t.size() > 1 && t.front() == '+' && t[1] != '-') t.remove_prefix(1);
  int index = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), index);
  if (t.empty() || ec == std::errc::invalid_argument || end != t.data() + t.size()) {
    return fail(Error::message(fmt::format("camera id is not a whole number: {}", common::utf8_lossy(id->substr(0, 40)))));
  }
  if (ec == std::errc::result_out_of_range) {
    return fail(Error::message(fmt::format("camera index out of range: {}", common::utf8_lossy(id->substr(0, 40)))));
  }
  return index;
}

}  // namespace

CaptureFactory opencv_capture_factory() {
  return [](int index, int api) -> std::unique_ptr<Capture> { return std::make_unique<OpenCvCapture>(index, api); };
}

std::string_view current_os_name() {
  static const std::string name = [] {
    struct utsname u{};
    if (::uname(&u) != 0) return std::string("linux");
    return common::ascii_lower(u.sysname);
  }();
  return name;
}

std::vector<int> backend_list(std::string_view backend_name, std::string_view os_name) {
  std::string name = common::ascii_lower(backend_name);
  std::string os = common::ascii_lower(os_name);
  if (name == "auto") {
    if (os == "windows") return {cv::CAP_MSMF, cv::CAP_DSHOW, cv::CAP_ANY};
    if (os == "linux") return {cv::CAP_V4L2, cv::CAP_ANY};
    return {cv::CAP_ANY};
  }
  if (name == "msmf") return {cv::CAP_MSMF};
  if (name == "dshow") return {cv::CAP_DSHOW};
  if (name == "v4l2") return {cv::CAP_V4L2};
  return {cv::CAP_ANY};
}

OpenCvCameraProvider::OpenCvCameraProvider(std::string backend_name, CaptureFactory factory, std::string os_name)
    : backend_(common::ascii_lower(backend_name)), apis_(backend_list(backend_, os_name)), factory_(std::move(factory)) {}

OpenCvCameraProvider::~OpenCvCameraProvider() { close_device(); }

std::vector<CameraDevice> OpenCvCameraProvider::list_devices() {
  std::vector<CameraDevice> found;
  for (int index = 0; index < kProbedIndices; ++index) {
    for (int api : apis_) {
      auto capture = factory_(index, api);
      bool opened = capture && capture->is_opened();
      if (capture) capture->release();
      if (opened) {
        found.push_back({std::to_string(index), fmt::format("Camera {}", index)});
        break;
      }
    }
  }
  return found;
}

Status OpenCvCameraProvider::open_device(const std::optional<std::string>& camera_id) {
  auto index = camera_index(camera_id);
  if (!index) return fail(index.error());
  for (int api : apis_) {
    auto capture = factory_(*index, api);
    if (capture && capture->is_opened()) {
      capture_ = std::move(capture);
      device_id_ = std::to_string(*index);
      return {};
    }
    if (capture) capture->release();
  }
  return fail(Error::message(fmt::format("camera unavailable: {}", *index)));
}

std::optional<Frame> OpenCvCameraProvider::read_frame() {
  if (!capture_) return std::nullopt;
  Frame frame;
  if (!capture_->read(frame)) return std::nullopt;
  return frame;
}

void OpenCvCameraProvider::close_device() {
  if (capture_) capture_->release();
  capture_.reset();
  device_id_.reset();
}

ProviderHealth OpenCvCameraProvider::health() const { return {capture_ != nullptr, "opencv", device_id_}; }

}  // namespace pellora::vision
