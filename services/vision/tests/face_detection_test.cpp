/*
 * Takes frames through face detection to an accept or reject verdict per box. The Haar detector
 * works on real pictures, while the quality checker and the static detector get painted frames
 * whose size, brightness and sharpness are known beforehand. The expected reasons fix the order of
 * the gate: size is judged before brightness, and brightness before sharpness. The last test
 * covers the search for the cascade file and the error text when it cannot be loaded.
 */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "face_detection.h"
#include "face_fixtures.h"
#include "support/scratch.h"

namespace pellora::vision {
namespace {

using testing::face_frame;

// A bright, sharp pattern (a checkerboard) or a flat grey area of `value`.
Frame frame_with(cv::Rect area, int value, bool textured) {
  Frame f(480, 640, CV_8UC3, cv::Scalar(0, 0, 0));
  // `region` shares its pixels with `f`, so painting it paints the frame. Intersecting with the
  // frame first keeps an area that hangs over the edge from throwing.
  cv::Mat region = f(area & cv::Rect(0, 0, 640, 480));
  region.setTo(cv::Scalar(value, value, value));
  if (textured) {
    for (int y = 0; y < region.rows; y += 8) {
      // Odd rows of squares start 8 pixels further right: y = 0 fills x = 0, 16, 32 and y = 8
      // fills x = 8, 24, 40.
      for (int x = (y / 8 % 2) * 8; x < region.cols; x += 16) {
        // The last square is cut to what is left of the region, e.g. 4 pixels at x = 136 in a
        // region 140 wide.
        region(cv::Rect(x, y, std::min(8, region.cols - x), std::min(8, region.rows - y)))
            .setTo(cv::Scalar(250, 250, 250));
      }
    }
  }
  return f;
}

std::filesystem::path cascade() { return find_haar_cascade(); }

TEST(FaceDetection, HaarFindsTheFaceAndPassesTheGate) {
  auto detector = HaarFaceDetector::create(cascade());
  ASSERT_TRUE(detector) << detector.error().text;
  auto black = (*detector)->detect(Frame(480, 640, CV_8UC3, cv::Scalar(0, 0, 0)));
  EXPECT_EQ(black.face_count(), 0u);
  EXPECT_EQ(black.accepted_count(), 0u);

  for (const char* picture : {"face-a.png", "face-b.png"}) {
    SCOPED_TRACE(picture);
    auto result = (*detector)->detect(face_frame(picture));
    ASSERT_EQ(result.face_count(), 1u);
    EXPECT_EQ(result.accepted_count(), 1u);
    const auto& box = result.faces[0];
    // 8 % of the frame is 24576 pixels, a square of about 157 a side; the picture itself is 400 a
    // side.
    EXPECT_GT(box.width * box.height, 0.08 * 640 * 480);
    // The face lies in the middle of the frame.
    EXPECT_NEAR(box.x + box.width / 2.0, 320, 40);
    EXPECT_NEAR(box.y + box.height / 2.0, 240, 60);
  }
  // The same picture small in the frame is found but rejected as too small.
  auto small = (*detector)->detect(face_frame("face-a.png", 640, 480, 200));
  // A rejected face still counts as found, hence one face and none accepted.
  ASSERT_EQ(small.face_count(), 1u);
  EXPECT_EQ(small.accepted_count(), 0u);
  EXPECT_EQ(small.rejected_faces[0].reason, std::optional<std::string>("face_too_small"));
}

TEST(FaceDetection, QualityGateInItsOrder) {
  struct Case {
    const char* name;
    Frame frame;
    FaceBox box;
    std::optional<std::string> reason;
    // False means the gate stopped before this measurement, which leaves the value at 0.
    bool measured_brightness;
    bool measured_sharpness;
  };
  // A box of 120 x 120 covers 14400 / 307200 = 4.7 % of the frame and fails on size; 200 x 200
  // covers 13 % and goes on to the next checks.
  const std::vector<Case> cases = {
      {"120 x 120 is too small",
       frame_with({100, 100, 120, 120}, 200, true),
       {100, 100, 120, 120},
       "face_too_small",
       false,
       false},
      {"small and dark is too small",
       frame_with({100, 100, 120, 120}, 5, false),
       {100, 100, 120, 120},
       "face_too_small",
       false,
       false},
      {"large and dark",
       frame_with({100, 100, 200, 200}, 10, false),
       {100, 100, 200, 200},
       "face_too_dark",
       true,
       false},
      {"large, bright and blurred",
       frame_with({100, 100, 200, 200}, 180, false),
       {100, 100, 200, 200},
       "face_too_blurry",
       true,
       true},
      {"large, bright and sharp",
       frame_with({100, 100, 200, 200}, 120, true),
       {100, 100, 200, 200},
       std::nullopt,
       true,
       true},
      {"outside the frame", frame_with({0, 0, 1, 1}, 0, false), {700, 500, 200, 200}, "empty_face_crop", false, false},
  };
  FaceQualityChecker checker;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto q = checker.check(c.frame, c.box);
    EXPECT_EQ(q.reason, c.reason);
    EXPECT_EQ(q.accepted, !c.reason.has_value());
    // The ratio uses the whole box, even where it lies outside the frame: the box at (700, 500)
    // still gives 0.13 with no pixel to measure.
    EXPECT_DOUBLE_EQ(q.size_ratio, static_cast<double>(c.box.width) * c.box.height / (640.0 * 480.0));
    if (c.measured_brightness) EXPECT_GT(q.brightness, 0.0);
    else EXPECT_EQ(q.brightness, 0.0);
    // Zero is allowed here because a flat area has no edges and measures 0.
    if (c.measured_sharpness) EXPECT_GE(q.sharpness, 0.0);
    else EXPECT_EQ(q.sharpness, 0.0);
  }
  auto blurred = checker.check(frame_with({100, 100, 200, 200}, 180, false), {100, 100, 200, 200});
  EXPECT_NEAR(blurred.brightness, 180.0, 0.01);
  EXPECT_NEAR(blurred.sharpness, 0.0, 1e-9);
}

TEST(FaceDetection, CropIsCutAtTheFrameEdges) {
  // A box hanging over the right edge is measured on the part inside.
  Frame f = frame_with({500, 100, 140, 300}, 150, true);
  // The box reaches x = 700, so 140 of its 200 columns hold pixels.
  auto q = FaceQualityChecker().check(f, {500, 100, 200, 300});
  EXPECT_TRUE(q.accepted) << q.reason.value_or("");
}

TEST(FaceDetection, StaticDetectorSplitsItsBoxes) {
  Frame f = frame_with({0, 0, 640, 480}, 120, true);
  // The boxes cover 29 %, 0.8 % and 29 % of the frame, so the middle one fails on size.
  StaticFaceDetector d({{0, 0, 300, 300}, {10, 10, 50, 50}, {300, 100, 300, 300}});
  auto r = d.detect(f);
  EXPECT_EQ(r.face_count(), 3u);
  EXPECT_EQ(r.accepted_count(), 2u);
  ASSERT_EQ(r.rejected_faces.size(), 1u);
  EXPECT_EQ(r.rejected_faces[0].reason, std::optional<std::string>("face_too_small"));
  // Accepted boxes keep their given order, which makes the third box the second accepted one.
  EXPECT_EQ(r.accepted_faces[1], (FaceBox{300, 100, 300, 300}));
}

TEST(FaceDetection, CascadeSearchAndMissingCascade) {
  // The process id keeps test runs at the same time out of each other's folder.
  auto dir = std::filesystem::temp_directory_path() / ("pellora-cascade-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "b");
  // A failed ASSERT below returns before the folder is removed, so a copy may be left over and has
  // to be overwritten.
  std::filesystem::copy_file(cascade(), dir / "b" / kHaarCascadeFile,
                             std::filesystem::copy_options::overwrite_existing);
  auto a = dir / "a" / kHaarCascadeFile, b = dir / "b" / kHaarCascadeFile;
  EXPECT_EQ(find_haar_cascade({a, b}), b);
  EXPECT_EQ(find_haar_cascade({a}), a) << "none exists: the first one, so that loading names it";
  auto missing = HaarFaceDetector::create(a);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text, "OpenCV Haar face cascade unavailable: " + a.string());
  // This file exists and is well-formed XML but holds no classifier; it must give the same error
  // as a missing one.
  pellora::testing::write_text(dir / "bad.xml", "<opencv_storage><cascade>nonsense</cascade></opencv_storage>");
  auto bad = HaarFaceDetector::create(dir / "bad.xml");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text, "OpenCV Haar face cascade unavailable: " + (dir / "bad.xml").string());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pellora::vision
