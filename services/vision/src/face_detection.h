// Face detection with OpenCV's Haar cascade, and the quality gate that sorts each found face into
// accepted or rejected by size, brightness and sharpness.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/objdetect.hpp>

#include "camera.h"
#include "pellora/common/error.h"

namespace pellora::vision {

struct FaceBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const FaceBox&) const = default;
};

struct FaceQualityResult {
  bool accepted = false;
  double brightness = 0;  // mean grey value 0..255
  double sharpness = 0;   // Laplacian variance
  double size_ratio = 0;  // box area over frame area
  std::optional<std::string> reason;
};

struct FaceDetectionResult {
  std::vector<FaceBox> faces;
  std::vector<FaceBox> accepted_faces;
  std::vector<FaceQualityResult> rejected_faces;
  std::size_t face_count() const { return faces.size(); }
  std::size_t accepted_count() const { return accepted_faces.size(); }
};

class FaceQualityChecker {
 public:
  FaceQualityChecker(double min_size_ratio = 0.08, double min_brightness = 35.0, double min_sharpness = 20.0)
      : min_size_ratio_(min_size_ratio), min_brightness_(min_brightness), min_sharpness_(min_sharpness) {}
  // The first failing test decides: "face_too_small", "empty_face_crop", "face_too_dark",
  // "face_too_blurry"; measures are computed only as far as needed.
  FaceQualityResult check(const Frame& frame, const FaceBox& box) const;

 private:
  double min_size_ratio_;
  double min_brightness_;
  double min_sharpness_;
};

class FaceDetector {
 public:
  virtual ~FaceDetector() = default;
  virtual FaceDetectionResult detect(const Frame& frame) = 0;
};

inline constexpr const char* kHaarCascadeFile = "haarcascade_frontalface_default.xml";

// Where the cascade may lie, in order: OpenCV's cascade folders of this system, then a `data` folder
// beside the program.
std::vector<std::filesystem::path> haar_cascade_candidates();
// The first candidate that exists; the first candidate when none does (so loading names it).
std::filesystem::path find_haar_cascade(
    const std::vector<std::filesystem::path>& candidates = haar_cascade_candidates());

class HaarFaceDetector final : public FaceDetector {
 public:
  // Loads the cascade; fails with "OpenCV Haar face cascade unavailable: <path>".
  static common::Result<std::unique_ptr<HaarFaceDetector>> create(const std::filesystem::path& cascade,
                                                                  FaceQualityChecker checker = {});
  FaceDetectionResult detect(const Frame& frame) override;

 private:
  HaarFaceDetector(const cv::CascadeClassifier& classifier, FaceQualityChecker checker)
      : classifier_(classifier), checker_(checker) {}
  cv::CascadeClassifier classifier_;
  FaceQualityChecker checker_;
};

// Reports fixed boxes for every frame, split by the same gate.
class StaticFaceDetector final : public FaceDetector {
 public:
  StaticFaceDetector(std::vector<FaceBox> boxes, FaceQualityChecker checker = {})
      : boxes_(std::move(boxes)), checker_(checker) {}
  FaceDetectionResult detect(const Frame& frame) override;

 private:
  std::vector<FaceBox> boxes_;
  FaceQualityChecker checker_;
};

}  // namespace pellora::vision
