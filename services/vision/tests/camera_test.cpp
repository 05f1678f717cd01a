/*
 * These tests check the mock camera provider, the label and back end helpers, and the OpenCV
 * camera provider without touching real hardware. The OpenCV provider gets its captures from a
 * factory, and FakeCameras supplies one that opens only at chosen source and back end pairs while
 * recording each attempt. A test fills `present`, builds a provider on the factory, then compares
 * both what the provider reports and what it tried to open. The fake must outlive its provider,
 * since factory and captures refer back to it.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include <opencv2/videoio.hpp>

#include "camera.h"

namespace pellora::vision {
namespace {

TEST(MockCamera, DevicesOpenCloseAndHealth) {
  MockCameraProvider cam;
  auto devices = cam.list_devices();
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].id, "mock-camera-01");
  EXPECT_EQ(devices[0].label, "Pellora Mock Camera");

  EXPECT_FALSE(cam.read_frame()) << "no frame before the camera is opened";
  EXPECT_FALSE(cam.health().camera_connected);
  EXPECT_FALSE(cam.health().camera_id);
  EXPECT_EQ(cam.health().provider, "mock");

  // The mock accepts an id that is not in its device list and reports it back as given. That is
  // why "cam-7" shows up in the health but has no label, while the listed "mock-camera-01" has
  // one.
  ASSERT_TRUE(cam.open_device("cam-7"));
  EXPECT_TRUE(cam.health().camera_connected);
  EXPECT_EQ(cam.health().camera_id, std::optional<std::string>("cam-7"));
  EXPECT_EQ(camera_id_from_health(cam), "cam-7");
  EXPECT_FALSE(camera_label(devices, "cam-7"));
  EXPECT_EQ(camera_label(devices, "mock-camera-01"), std::optional<std::string>("Pellora Mock Camera"));

  cam.close_device();
  EXPECT_FALSE(cam.health().camera_connected);
  EXPECT_FALSE(cam.health().camera_id);
  // With no camera open the health holds no id, and the helper falls back to "0" instead of
  // returning an empty value.
  EXPECT_EQ(camera_id_from_health(cam), "0");

  // An empty id and no id at all mean the same thing: the mock's own default device is opened.
  ASSERT_TRUE(cam.open_device(std::string("")));
  EXPECT_EQ(cam.health().camera_id, std::optional<std::string>("mock-camera-01"));
  ASSERT_TRUE(cam.open_device(std::nullopt));
  EXPECT_EQ(cam.health().camera_id, std::optional<std::string>("mock-camera-01"));
}

// A queued frame is handed out once and unchanged, here still one channel of 10 by 20. After the
// queue is empty the mock goes on delivering black colour frames of 320 by 180, so a reader never
// runs dry while the camera is open.
TEST(MockCamera, QueuedFramesOnceThenBlack) {
  Frame grey(10, 20, CV_8UC1, cv::Scalar(77));
  MockCameraProvider cam({grey});
  ASSERT_TRUE(cam.open_device(std::nullopt));
  auto first = cam.read_frame();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->rows, 10);
  EXPECT_EQ(first->at<unsigned char>(0, 0), 77);
  for (int i = 0; i < 2; ++i) {
    auto black = cam.read_frame();
    ASSERT_TRUE(black);
    EXPECT_EQ(black->rows, 180);
    EXPECT_EQ(black->cols, 320);
    EXPECT_EQ(black->channels(), 3);
    // countNonZero takes a single channel only, so the 180x320 frame of three channels is viewed
    // as 180x960 of one channel. A zero count then means that every channel of every pixel is
    // black.
    EXPECT_EQ(cv::countNonZero(black->reshape(1)), 0);
  }
}

TEST(CameraLabel, NoneWithoutId) {
  std::vector<CameraDevice> devices{{"0", "Camera 0"}};
  EXPECT_FALSE(camera_label(devices, std::nullopt));
  EXPECT_FALSE(camera_label({}, "0"));
}

// Both the name and the system are matched without regard to case. A back end named outright is
// used alone on whatever system, as "msmf" on Linux shows, while "auto", "any", an empty or an
// unknown name falls to the system's default. The order of the list matters, because the vectors
// are compared element by element.
TEST(OpenCvBackends, ListPerNameAndSystem) {
  struct Case {
    const char* name;
    const char* os;
    std::vector<int> apis;
  };
  const std::vector<Case> cases = {
      {"auto", "Windows", {cv::CAP_MSMF, cv::CAP_DSHOW, cv::CAP_ANY}},
      // Linux: Video4Linux2 alone, never OpenCV's probing of every back end.
      {"auto", "Linux", {cv::CAP_V4L2}},
      {"AUTO", "linux", {cv::CAP_V4L2}},
      {"any", "linux", {cv::CAP_V4L2}},
      {"gstreamer", "linux", {cv::CAP_V4L2}},
      {"", "linux", {cv::CAP_V4L2}},
      {"v4l2", "linux", {cv::CAP_V4L2}},
      {"auto", "Darwin", {cv::CAP_ANY}},
      {"msmf", "linux", {cv::CAP_MSMF}},
      {"DShow", "linux", {cv::CAP_DSHOW}},
      {"dSHOW", "windows", {cv::CAP_DSHOW}},
      {"v4l2", "windows", {cv::CAP_V4L2}},
      {"any", "windows", {cv::CAP_ANY}},
      {"gstreamer", "darwin", {cv::CAP_ANY}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "/" + c.os);
    EXPECT_EQ(backend_list(c.name, c.os), c.apis);
  }
  EXPECT_EQ(current_os_name(), "linux");
}

using Made = std::vector<std::pair<CaptureSource, int>>;

// Cameras that open at the given (index or path, api) pairs; records every capture made.
struct FakeCameras {
  // The pairs at which a capture opens. The same index under another back end counts as absent, so
  // {3, CAP_ANY} does not make index 3 openable through CAP_V4L2.
  std::set<std::pair<CaptureSource, int>> present;
  // Each attempt in call order, failed ones included.
  Made made;
  int released = 0;
  // Capture objects that exist right now, open or not. It returns to 0 only when the provider has
  // destroyed every capture it was given.
  int live = 0;
  // Makes reads fail on captures that are already open, as when a camera stops delivering; opening
  // is unaffected.
  bool fail_reads = false;

  // The returned function keeps a pointer to this object, so the fake has to stay in place for as
  // long as the provider may call it. The tests declare it before the provider, which destroys it
  // after.
  CaptureFactory factory() {
    return [this](const CaptureSource& source, int api) -> std::unique_ptr<Capture> {
      // Recorded before the lookup, so a failed open still shows up in `made`. The factory never
      // returns null: an absent camera is a capture whose is_opened() is false.
      made.emplace_back(source, api);
      return std::make_unique<FakeCapture>(*this, present.contains({source, api}));
    };
  }

  struct FakeCapture final : Capture {
    FakeCapture(FakeCameras& owner, bool open) : owner(owner), open(open) { ++owner.live; }
    ~FakeCapture() override { --owner.live; }
    bool is_opened() const override { return open; }
    bool read(Frame& f) override {
      if (!open || owner.fail_reads) return false;
      f = Frame(4, 4, CV_8UC3, cv::Scalar(1, 2, 3));
      return true;
    }
    void release() override {
      open = false;
      ++owner.released;
    }
    FakeCameras& owner;
    bool open;
  };
};

TEST(OpenCvCamera, ListsProbedIndicesInOrder) {
  FakeCameras cams;
  // Traced for "auto" on Linux: indices 0 to 4 are tried through CAP_V4L2, 0 and 2 open, 3 is
  // present only under CAP_ANY, and 5 lies past the last index tried. Two devices remain.
  cams.present = {{0, cv::CAP_V4L2}, {2, cv::CAP_V4L2}, {3, cv::CAP_ANY}, {5, cv::CAP_V4L2}};
  OpenCvCameraProvider provider("auto", cams.factory(), "linux");
  auto devices = provider.list_devices();
  ASSERT_EQ(devices.size(), 2u) << "index 5 is never probed, 3 only through Video4Linux2";
  EXPECT_EQ(devices[0].id, "0");
  EXPECT_EQ(devices[0].label, "Camera 0");
  EXPECT_EQ(devices[1].id, "2");
  EXPECT_EQ(devices[1].label, "Camera 2");
  EXPECT_EQ(cams.made,
            (Made{{0, cv::CAP_V4L2}, {1, cv::CAP_V4L2}, {2, cv::CAP_V4L2}, {3, cv::CAP_V4L2}, {4, cv::CAP_V4L2}}));
  EXPECT_EQ(cams.live, 0) << "every probe is released";
  EXPECT_FALSE(provider.health().camera_connected) << "listing opens nothing";
}

TEST(OpenCvCamera, OpenReadClose) {
  FakeCameras cams;
  cams.present = {{7, cv::CAP_V4L2}};
  OpenCvCameraProvider provider("AUTO", cams.factory(), "linux");
  ASSERT_TRUE(provider.open_device("7"));
  // The text "7" reaches the factory as the number 7, not as a path. This is compared before
  // list_devices() below, whose probes would add five more entries.
  EXPECT_EQ(cams.made, (Made{{7, cv::CAP_V4L2}}));
  auto health = provider.health();
  EXPECT_TRUE(health.camera_connected);
  EXPECT_EQ(health.provider, "opencv");
  EXPECT_EQ(health.camera_id, std::optional<std::string>("7"));
  EXPECT_FALSE(camera_label(provider.list_devices(), "7")) << "a camera past index 4 has no label";

  auto frame = provider.read_frame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->channels(), 3);
  cams.fail_reads = true;
  EXPECT_FALSE(provider.read_frame()) << "a camera that stops delivering gives no frame";
  // Health follows open and close, not the outcome of the last read, so a caller has to notice a
  // stalled camera from the missing frames.
  EXPECT_TRUE(provider.health().camera_connected) << "still reported until it is closed";

  provider.close_device();
  EXPECT_FALSE(provider.health().camera_connected);
  EXPECT_FALSE(provider.health().camera_id);
  EXPECT_FALSE(provider.read_frame());
  EXPECT_EQ(cams.live, 0);
}

TEST(OpenCvCamera, DevicePaths) {
  FakeCameras cams;
  cams.present = {{std::string("/dev/video2"), cv::CAP_V4L2}};
  OpenCvCameraProvider provider("auto", cams.factory(), "linux");
  // A path is passed on as text and tried like an index. The failed attempt leaves the provider
  // usable, and the next open succeeds on the same object.
  auto missing = provider.open_device("/dev/video9");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text, "camera unavailable: /dev/video9");
  ASSERT_TRUE(provider.open_device("/dev/video2"));
  EXPECT_EQ(cams.made, (Made{{std::string("/dev/video9"), cv::CAP_V4L2}, {std::string("/dev/video2"), cv::CAP_V4L2}}));
  EXPECT_EQ(provider.health().camera_id, std::optional<std::string>("/dev/video2"));
  EXPECT_TRUE(provider.read_frame());
}

// "dshow" gives a single back end, so an id that parses costs exactly one capture and an id that
// does not parse costs none. No id and an empty id both mean index 0, and spaces around a number
// are dropped, so " 4 " is reported as 4. The twenty nines are a whole number but exceed even 64
// bits, hence the separate out of range text.
TEST(OpenCvCamera, OpenFailures) {
  struct Case {
    std::optional<std::string> id;
    std::string error;
    std::size_t captures_made;
  };
  const std::vector<Case> cases = {
      {std::nullopt, "camera unavailable: 0", 1},
      {std::string(""), "camera unavailable: 0", 1},
      {std::string("3"), "camera unavailable: 3", 1},
      {std::string(" 4 "), "camera unavailable: 4", 1},
      {std::string("abc"), "camera id is not a whole number: abc", 0},
      {std::string("1.5"), "camera id is not a whole number: 1.5", 0},
      {std::string("+-1"), "camera id is not a whole number: +-1", 0},
      {std::string("99999999999999999999"), "camera index out of range: 99999999999999999999", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id.value_or("(none)"));
    FakeCameras cams;
    OpenCvCameraProvider provider("dshow", cams.factory(), "windows");
    auto opened = provider.open_device(c.id);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().text, c.error);
    EXPECT_EQ(cams.made.size(), c.captures_made);
    EXPECT_FALSE(provider.health().camera_connected);
  }
}

// The provider can be built from an error in place of a factory. Listing then gives no devices
// rather than failing, and opening appends the stored reason to the usual text.
TEST(OpenCvCamera, WithoutTheCaptureModule) {
  OpenCvCameraProvider provider("auto", std::unexpected(common::Error::message("vessa_vision_capture.so: cannot open")),
                                "linux");
  EXPECT_TRUE(provider.list_devices().empty());
  auto opened = provider.open_device("1");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().text, "camera unavailable: 1 (vessa_vision_capture.so: cannot open)");
}

}  // namespace
}  // namespace pellora::vision
