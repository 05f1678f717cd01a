// The camera capture module (vessa_vision_capture.so): the only part of the sidecar that links
// OpenCV's video I/O, which pulls in the media frameworks and image codecs. The sidecar opens it only
// when a real camera is asked for, so a run with the mock camera never maps those libraries.
#include <opencv2/videoio.hpp>

#include "camera.h"

namespace pellora::vision {
namespace {

class OpenCvCapture final : public Capture {
 public:
  OpenCvCapture(int index, int api) {
    try {
      capture_.open(index, api);
    } catch (const cv::Exception&) {
      // A back end that throws on open counts as one that did not open.
    }
  }
  OpenCvCapture(const char* path, int api) {
    try {
      capture_.open(path, api);
    } catch (const cv::Exception&) {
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

}  // namespace
}  // namespace pellora::vision

// Opens a capture of the camera index with the capture API; the caller owns it (never null).
extern "C" __attribute__((visibility("default"))) pellora::vision::Capture* pellora_vision_open_capture(int index,
                                                                                                        int api) {
  return new pellora::vision::OpenCvCapture(index, api);
}

// Opens a capture of the device path (/dev/video2, say) with the capture API; the caller owns it.
extern "C" __attribute__((visibility("default"))) pellora::vision::Capture* pellora_vision_open_capture_path(
    const char* path, int api) {
  return new pellora::vision::OpenCvCapture(path, api);
}
