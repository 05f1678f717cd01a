// Face alignment and embedding: each accepted face is cut out with a margin, normalised to a grey
// 112 x 112 image and turned into a unit-length vector labelled with its model version.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "camera.h"
#include "face_detection.h"
#include "face_records.h"
#include "pellora/common/error.h"
#include "settings.h"

namespace pellora::vision {

using common::Result;

inline constexpr const char* MODEL_VERSION = "mock-face-embedding-v1";
inline constexpr const char* INSIGHTFACE_MODEL_VERSION = "insightface-buffalo_m-v1";

struct AlignedFace {
  cv::Mat pixels;  // grey, 8-bit
  int width = 112;
  int height = 112;
};

class FaceAligner {
 public:
  // Fails with "empty face crop" when the box holds no pixels of the frame.
  Result<AlignedFace> align(const Frame& frame, const FaceBox& box) const;
  static constexpr int output_size = 112;
  static constexpr double margin_ratio = 0.15;
};

class FaceEmbedder {
 public:
  virtual ~FaceEmbedder() = default;
  virtual const std::string& model_version() const = 0;
  virtual Result<FaceEmbedding> embed(const AlignedFace& face) = 0;
};

// 128 values from a 16 x 8 thumbnail, mean removed, unit length (all zeros for a flat face).
class MockFaceEmbedder final : public FaceEmbedder {
 public:
  explicit MockFaceEmbedder(std::string model_version = MODEL_VERSION) : model_version_(std::move(model_version)) {}
  const std::string& model_version() const override { return model_version_; }
  Result<FaceEmbedding> embed(const AlignedFace& face) override;
  static constexpr int dimensions = 128;

 private:
  std::string model_version_;
};

// The recognition model of the pack: w600k_r50.onnx, w600k_mbf.onnx or recognition.onnx, else the
// largest ".onnx" file directly in the pack folder. `pack` must be a plain folder name.
Result<std::filesystem::path> find_recognition_model(const std::filesystem::path& folder, const std::string& pack);

// Runs an ArcFace-shaped ONNX model (1 x 3 x 112 x 112 floats in -1..1, red-green-blue) with
// OpenCV's dnn module on the CPU.
class InsightFaceOnnxEmbedder final : public FaceEmbedder {
 public:
  static Result<std::unique_ptr<InsightFaceOnnxEmbedder>> create(const std::filesystem::path& folder,
                                                                 const std::string& pack = "buffalo_m");
  ~InsightFaceOnnxEmbedder() override;
  const std::string& model_version() const override { return model_version_; }
  // Also takes a three-channel (blue, green, red) image of any size.
  Result<FaceEmbedding> embed(const AlignedFace& face) override;
  const std::filesystem::path& model_path() const { return model_path_; }

 private:
  struct Session;
  InsightFaceOnnxEmbedder(std::unique_ptr<Session> session, std::filesystem::path model_path);
  std::unique_ptr<Session> session_;
  std::filesystem::path model_path_;
  std::string model_version_ = INSIGHTFACE_MODEL_VERSION;
};

// The run's embedder: the mock embedder (labelled as the InsightFace model) for the mock provider,
// else the ONNX embedder; when that cannot be made, no embedder and the reason.
std::pair<std::unique_ptr<FaceEmbedder>, std::optional<std::string>> load_face_embedder(const Settings& settings);

struct FaceEmbeddingResult {
  std::vector<FaceEmbedding> embeddings;  // one per accepted face, in order
  std::size_t detected_count = 0;
  std::size_t accepted_count = 0;
  std::vector<FaceQualityResult> rejected_faces;
};

class FaceEmbeddingPipeline {
 public:
  FaceEmbeddingPipeline(FaceDetector& detector, FaceEmbedder& embedder, FaceAligner aligner = {})
      : detector_(detector), embedder_(embedder), aligner_(aligner) {}
  // Detects, then aligns and embeds every accepted face. Fails when alignment or embedding fails.
  Result<FaceEmbeddingResult> process(const Frame& frame);

 private:
  FaceDetector& detector_;
  FaceEmbedder& embedder_;
  FaceAligner aligner_;
};

// The vector scaled to unit length; none when its length is zero.
std::optional<std::vector<float>> unit_length(std::vector<float> values);

}  // namespace pellora::vision
