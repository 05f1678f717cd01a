/*
 * Opens cameras through a capture module loaded on demand, and serves frames from the one device
 * that is held open. A camera id becomes a path or an index, the backend and system names become
 * an ordered list of capture APIs, and listing and opening both try those APIs in turn. The
 * provider is handed its factory from outside; when the factory could not be made, its error text
 * is kept and reported at the first attempt to open. Frames can be read only between a successful
 * open_device and close_device.
 */
#include <sys/utsname.h>

#include <charconv>

#include <filesystem>

#include <fmt/format.h>
#include <opencv2/videoio/videoio.hpp>

#include "camera.h"
#include "pellora/common/on_demand_library.h"
#include "pellora/common/utf8.h"
#include "pellora/platform/program_path.h"

namespace pellora::vision {
using common::Error;
using common::fail;

namespace {

// Indices 0 to 4 are listed. A camera at a higher index is not listed but can still be opened by
// its id.
constexpr int kProbedIndices = 5;

// What a camera id opens: a device path (an id beginning with /dev/) as it stands, else the camera
// index: whole decimal digits with an optional sign and white space around, fitting an int; empty or
// none is 0.
common::Result<CaptureSource> capture_source(const std::optional<std::string>& id) {
  if (!id || id->empty()) return CaptureSource(0);
  if (id->starts_with("/dev/")) return CaptureSource(*id);
  // Text that is not valid UTF-8 becomes an empty view and is refused below. An id of white space
  // alone is refused too, unlike an empty one.
  std::string_view t = common::is_valid_utf8(*id) ? common::trim_unicode_ws(*id) : std::string_view{};
  // from_chars reads a minus sign but no plus, so the plus is dropped: "+3" gives 3. "+-3" keeps
  // its plus and is refused.
  if (t.size() > 1 && t.front() == '+' && t[1] != '-') t.remove_prefix(1);
  int index = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), index);
  // Tested before the range, so that the error fits the text: "12a" is not a number, while
  // "99999999999" is read to its end and falls through to the range error.
  if (t.empty() || ec == std::errc::invalid_argument || end != t.data() + t.size()) {
    return fail(
        Error::message(fmt::format("camera id is not a whole number: {}", common::utf8_lossy(id->substr(0, 40)))));
  }
  if (ec == std::errc::result_out_of_range) {
    return fail(Error::message(fmt::format("camera index out of range: {}", common::utf8_lossy(id->substr(0, 40)))));
  }
  return CaptureSource(index);
}

std::string source_text(const CaptureSource& source) {
  if (const int* index = std::get_if<int>(&source)) return std::to_string(*index);
  return common::utf8_lossy(std::get<std::string>(source));
}

}  // namespace

common::Result<CaptureFactory> opencv_capture_factory() {
  using OpenCapture = Capture* (*)(int, int);
  using OpenCapturePath = Capture* (*)(const char*, int);
  // Static, so that the loader below can fill them without a capture and the returned factory can
  // still call them after this function ends.
  static OpenCapture open_capture = nullptr;
  static OpenCapturePath open_capture_path = nullptr;
  // The module is looked for beside the program's own file, or in the current folder when that
  // file is not known.
  static const std::string module_path = [] {
    auto program = platform::own_program_file();
    return ((program ? program->parent_path() : std::filesystem::path(".")) / kCaptureModuleName).string();
  }();
  static common::LibraryHandle module(
      module_path.c_str(),
      [](void* handle) -> Status {
        return common::SymbolFinder(handle)
            .find("pellora_vision_open_capture", open_capture)
            .find("pellora_vision_open_capture_path", open_capture_path)
            .status(kCaptureModuleName);
      },
      nullptr);
  // The factory calls both pointers without a null check, so it is handed out only after the
  // module and its two symbols were found.
  if (auto loaded = module.acquire(); !loaded) return fail(loaded.error());
  // Capture back ends start threads of their own: the module stays for the rest of the process.
  module.keep_open();
  return CaptureFactory([](const CaptureSource& source, int api) {
    if (const int* index = std::get_if<int>(&source)) return std::unique_ptr<Capture>(open_capture(*index, api));
    return std::unique_ptr<Capture>(open_capture_path(std::get<std::string>(source).c_str(), api));
  });
}

std::string_view current_os_name() {
  static const std::string name = [] {
    // Asked once per process. "Linux" becomes "linux", the form backend_list compares with, and a
    // failed call counts as Linux.
    struct utsname u {};
    if (::uname(&u) != 0) return std::string("linux");
    return common::ascii_lower(u.sysname);
  }();
  return name;
}

// The order of the tests matters. "msmf" and "dshow" hold on any system; every other name, "auto"
// included, means V4L2 on Linux. "auto" on Windows tries three APIs in turn, and what remains
// leaves the choice to OpenCV.
std::vector<int> backend_list(std::string_view backend_name, std::string_view os_name) {
  std::string name = common::ascii_lower(backend_name);
  std::string os = common::ascii_lower(os_name);
  if (name == "msmf") return {cv::CAP_MSMF};
  if (name == "dshow") return {cv::CAP_DSHOW};
  if (name == "v4l2" || os == "linux") return {cv::CAP_V4L2};
  if (name == "auto" && os == "windows") return {cv::CAP_MSMF, cv::CAP_DSHOW, cv::CAP_ANY};
  return {cv::CAP_ANY};
}

// apis_ is built from backend_, so backend_ must stay declared before it in the class.
OpenCvCameraProvider::OpenCvCameraProvider(const std::string& backend_name, common::Result<CaptureFactory> factory,
                                           const std::string& os_name)
    : backend_(common::ascii_lower(backend_name)), apis_(backend_list(backend_, os_name)) {
  if (factory) factory_ = std::move(*factory);
  else factory_error_ = factory.error().text;
}

OpenCvCameraProvider::~OpenCvCameraProvider() { close_device(); }

std::vector<CameraDevice> OpenCvCameraProvider::list_devices() {
  std::vector<CameraDevice> found;
  if (!factory_) return found;
  for (int index = 0; index < kProbedIndices; ++index) {
    for (int api : apis_) {
      auto capture = factory_(CaptureSource(index), api);
      bool opened = capture && capture->is_opened();
      // Released before the next probe, since probing really opens the device.
      if (capture) capture->release();
      if (opened) {
        found.push_back({std::to_string(index), fmt::format("Camera {}", index)});
        // One API that opens is enough; going on would list the same index twice.
        break;
      }
    }
  }
  return found;
}

// The id is checked before the factory, so a malformed id is reported as such even when no capture
// module could be loaded.
Status OpenCvCameraProvider::open_device(const std::optional<std::string>& camera_id) {
  auto source = capture_source(camera_id);
  if (!source) return fail(source.error());
  std::string shown = source_text(*source);
  if (!factory_) return fail(Error::message(fmt::format("camera unavailable: {} ({})", shown, factory_error_)));
  for (int api : apis_) {
    auto capture = factory_(*source, api);
    if (capture && capture->is_opened()) {
      // The first API that opens wins. If none does, capture_ and device_id_ keep their earlier
      // values. The id is stored in its normal form: " +2 " becomes "2".
      capture_ = std::move(capture);
      device_id_ = shown;
      return {};
    }
    if (capture) capture->release();
  }
  return fail(Error::message(fmt::format("camera unavailable: {}", shown)));
}

std::optional<Frame> OpenCvCameraProvider::read_frame() {
  if (!capture_) return std::nullopt;
  Frame frame;
  // A failed read looks the same to the caller as no open device, but the capture stays held.
  if (!capture_->read(frame)) return std::nullopt;
  return frame;
}

// Does no harm when nothing is open, so the destructor can call it after an explicit close.
void OpenCvCameraProvider::close_device() {
  if (capture_) capture_->release();
  capture_.reset();
  device_id_.reset();
}

ProviderHealth OpenCvCameraProvider::health() const { return {capture_ != nullptr, "opencv", device_id_}; }

}  // namespace pellora::vision
