/*
 * Finds faces in a frame and sorts them with a quality gate. The two detectors differ only in
 * where their boxes come from; both hand them to one splitter, which asks the checker about each
 * box. For the Haar detector a cascade file is first looked up among candidate paths and then
 * loaded, and a detector is made only when the loaded classifier is not empty.
 */
#include "face_detection.h"

#include <fmt/format.h>
#include <opencv2/imgproc.hpp>

#include "pellora/platform/program_path.h"

namespace pellora::vision {
namespace fs = std::filesystem;

namespace {

// Each box ends in exactly one of the two lists: an accepted one as its box, a rejected one as its
// measures and reason. Three boxes with one accepted give two rejections.
FaceDetectionResult split_by_gate(const Frame& frame, std::vector<FaceBox> boxes, const FaceQualityChecker& checker) {
  FaceDetectionResult result;
  for (const auto& box : boxes) {
    auto quality = checker.check(frame, box);
    if (quality.accepted) result.accepted_faces.push_back(box);
    else result.rejected_faces.push_back(std::move(quality));
  }
  // Moved only after the loop, which still reads the boxes.
  result.faces = std::move(boxes);
  return result;
}

}  // namespace

FaceQualityResult FaceQualityChecker::check(const Frame& frame, const FaceBox& box) const {
  FaceQualityResult r;
  double frame_area = static_cast<double>(frame.cols) * frame.rows;
  // In a 640 x 480 frame a 160 x 160 box gives 25600 / 307200 = 0.083 and passes the default 0.08;
  // 150 x 150 gives 0.073 and fails. The whole box counts here, even a part outside the frame.
  r.size_ratio = frame_area > 0 ? static_cast<double>(box.width) * box.height / frame_area : 0.0;
  if (r.size_ratio < min_size_ratio_) {
    r.reason = "face_too_small";
    return r;
  }
  // Cut to the frame first, because OpenCV throws on a region that reaches outside the image.
  cv::Rect crop = cv::Rect(box.x, box.y, box.width, box.height) & cv::Rect(0, 0, frame.cols, frame.rows);
  if (crop.width <= 0 || crop.height <= 0) {
    r.reason = "empty_face_crop";
    return r;
  }
  cv::Mat grey = grey_frame(frame(crop));
  r.brightness = cv::mean(grey)[0];
  if (r.brightness < min_brightness_) {
    r.reason = "face_too_dark";
    return r;
  }
  cv::Mat laplacian;
  // The Laplacian answers to edges, so a blurred face gives values close together and a low
  // variance. The 64-bit output keeps negative answers, which 8 bits would clip.
  cv::Laplacian(grey, laplacian, CV_64F);
  cv::Scalar mean, stddev;
  cv::meanStdDev(laplacian, mean, stddev);
  r.sharpness = stddev[0] * stddev[0];
  if (r.sharpness < min_sharpness_) {
    r.reason = "face_too_blurry";
    return r;
  }
  r.accepted = true;
  return r;
}

std::vector<fs::path> haar_cascade_candidates() {
  std::vector<fs::path> out;
  for (const char* dir :
       {"/usr/share/opencv4/haarcascades", "/usr/local/share/opencv4/haarcascades", "/usr/share/opencv/haarcascades"}) {
    out.push_back(fs::path(dir) / kHaarCascadeFile);
  }
  if (auto program = platform::own_program_file()) out.push_back(program->parent_path() / "data" / kHaarCascadeFile);
  return out;
}

fs::path find_haar_cascade(const std::vector<fs::path>& candidates) {
  std::error_code ec;
  for (const auto& c : candidates) {
    // The error-code overload makes a path that cannot be examined count as absent instead of
    // throwing.
    if (fs::is_regular_file(c, ec)) return c;
  }
  return candidates.empty() ? fs::path(kHaarCascadeFile) : candidates.front();
}

common::Result<std::unique_ptr<HaarFaceDetector>> HaarFaceDetector::create(const fs::path& cascade,
                                                                           FaceQualityChecker checker) {
  cv::CascadeClassifier classifier;
  try {
    classifier.load(cascade.string());
  } catch (const cv::Exception&) {
    // An unreadable or malformed file leaves the classifier empty: reported below.
  }
  if (classifier.empty()) {
    return common::fail(
        common::Error::message(fmt::format("OpenCV Haar face cascade unavailable: {}", cascade.string())));
  }
  // The constructor is private, so make_unique could not call it.
  return std::unique_ptr<HaarFaceDetector>(new HaarFaceDetector(classifier, checker));
}

FaceDetectionResult HaarFaceDetector::detect(const Frame& frame) {
  std::vector<cv::Rect> found;
  // Searches at sizes growing by 10 percent, keeps a face only with at least five neighbouring
  // hits, and ignores faces smaller than 40 x 40 pixels.
  classifier_.detectMultiScale(grey_frame(frame), found, 1.1, 5, 0, cv::Size(40, 40));
  std::vector<FaceBox> boxes;
  boxes.reserve(found.size());
  for (const auto& r : found) boxes.push_back({r.x, r.y, r.width, r.height});
  return split_by_gate(frame, std::move(boxes), checker_);
}

// The splitter takes the boxes by value, so it gets a copy and the member stays whole for the next
// frame.
FaceDetectionResult StaticFaceDetector::detect(const Frame& frame) { return split_by_gate(frame, boxes_, checker_); }

}  // namespace pellora::vision
