/*
 * Turns the faces of a frame into labelled vectors. The pipeline runs the detector, then aligns
 * and embeds each accepted box in turn; the first failure ends the whole frame without a result.
 * The rest prepares for that: choosing the embedder from the settings and finding the recognition
 * model's file in its pack folder.
 */
#include "face_embedding.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <opencv2/imgproc.hpp>

#include "pellora/common/utf8.h"

namespace pellora::vision {
namespace fs = std::filesystem;
using common::Error;
using common::fail;

// Sums in double to lose less precision: 3 and 4 give the length 5 and become 0.6 and 0.8. A NaN
// or infinite value also yields none, since the length is then not finite.
std::optional<std::vector<float>> unit_length(std::vector<float> values) {
  double sum = 0;
  for (float v : values) sum += static_cast<double>(v) * v;
  double norm = std::sqrt(sum);
  if (norm == 0 || !std::isfinite(norm)) return std::nullopt;
  for (float& v : values) v = static_cast<float>(v / norm);
  return values;
}

Result<AlignedFace> FaceAligner::align(const Frame& frame, const FaceBox& box) const {
  // A box 100 pixels wide gets 15 more on each side, 130 in all, less whatever the frame's edge
  // cuts off.
  int margin_x = static_cast<int>(box.width * margin_ratio);
  int margin_y = static_cast<int>(box.height * margin_ratio);
  int left = std::max(0, box.x - margin_x);
  int top = std::max(0, box.y - margin_y);
  int right = std::min(frame.cols, box.x + box.width + margin_x);
  int bottom = std::min(frame.rows, box.y + box.height + margin_y);
  if (right <= left || bottom <= top) return fail(Error::message("empty face crop"));
  cv::Mat grey = grey_frame(frame(cv::Rect(left, top, right - left, bottom - top)));
  cv::Mat equalised, resized;
  // Equalising spreads the grey levels over the full range, so lighting weighs less. The resize
  // then always makes a square, stretching a crop that is not one.
  cv::equalizeHist(grey, equalised);
  cv::resize(equalised, resized, cv::Size(output_size, output_size), 0, 0, cv::INTER_AREA);
  return AlignedFace{resized, output_size, output_size};
}

Result<FaceEmbedding> MockFaceEmbedder::embed(const AlignedFace& face) {
  cv::Mat scaled, thumb;
  face.pixels.convertTo(scaled, CV_32F, 1.0 / 255.0);
  // The size is given as width, then height: 16 columns by 8 rows make the 128 values.
  cv::resize(scaled, thumb, cv::Size(16, 8), 0, 0, cv::INTER_AREA);
  // A three-channel image would give 384 values and must not reach the float iterators below.
  if (thumb.total() * thumb.channels() != static_cast<std::size_t>(dimensions)) {
    return fail(Error::message("unexpected embedding dimensions"));
  }
  std::vector<float> values(thumb.begin<float>(), thumb.end<float>());
  double mean = 0;
  for (float v : values) mean += v;
  mean /= static_cast<double>(values.size());
  // Without this step all values would be zero or more, and any two faces would look alike to the
  // cosine.
  for (float& v : values) v = static_cast<float>(v - mean);
  auto unit = unit_length(values);
  // A flat face has no direction, so it gets zeros, which the matcher scores 0 against every
  // template.
  return FaceEmbedding{unit ? std::move(*unit) : std::vector<float>(dimensions, 0.0f), model_version_};
}

Result<fs::path> find_recognition_model(const fs::path& folder, const std::string& pack) {
  // The name is joined to `folder`: a separator or ".." could lead out of it, and a zero byte
  // would cut the path short.
  if (pack.empty() || pack == "." || pack == ".." || pack.find('/') != std::string::npos ||
      pack.find('\\') != std::string::npos || pack.find('\0') != std::string::npos) {
    return fail(
        Error::message(fmt::format("face model pack must be a plain folder name: \"{}\"", common::utf8_lossy(pack))));
  }
  fs::path pack_dir = folder / pack;
  std::error_code ec;
  if (!fs::is_directory(pack_dir, ec)) {
    return fail(Error::message(fmt::format("InsightFace model pack missing: {}", pack_dir.string())));
  }
  // The order is a preference: the first name that exists wins, whatever other models lie beside
  // it.
  for (const char* name : {"w600k_r50.onnx", "w600k_mbf.onnx", "recognition.onnx"}) {
    if (fs::is_regular_file(pack_dir / name, ec)) return pack_dir / name;
  }
  std::vector<fs::path> models;
  for (const auto& entry : fs::directory_iterator(pack_dir, ec)) {
    if (entry.path().extension() == ".onnx" && entry.is_regular_file(ec)) models.push_back(entry.path());
  }
  if (models.empty()) {
    return fail(Error::message(fmt::format("No ONNX files found in InsightFace model pack: {}", pack_dir.string())));
  }
  // Directory order is unspecified. Sorting first makes ties repeatable, as max_element returns
  // the first of equal sizes; a file whose size cannot be read counts as 0.
  std::sort(models.begin(), models.end());
  auto size_of = [](const fs::path& p) {
    std::error_code e;
    auto s = fs::file_size(p, e);
    return e ? 0 : s;
  };
  return *std::max_element(models.begin(), models.end(),
                           [&](const fs::path& a, const fs::path& b) { return size_of(a) < size_of(b); });
}

std::pair<std::unique_ptr<FaceEmbedder>, std::optional<std::string>> load_face_embedder(const Settings& settings) {
  // The label decides what the matcher compares, so mock vectors are matched against templates
  // carrying the InsightFace version.
  if (settings.provider == "mock") return {std::make_unique<MockFaceEmbedder>(INSIGHTFACE_MODEL_VERSION), std::nullopt};
  auto onnx = InsightFaceOnnxEmbedder::create(settings.face_model_dir, settings.face_model_pack);
  // The failure is handed back as text beside a null embedder, so the caller must test the pointer
  // before use.
  if (!onnx) return {nullptr, onnx.error().text};
  return {std::move(*onnx), std::nullopt};
}

Result<FaceEmbeddingResult> FaceEmbeddingPipeline::process(const Frame& frame) {
  auto detection = detector_.detect(frame);
  FaceEmbeddingResult result;
  result.detected_count = detection.face_count();
  result.accepted_count = detection.accepted_count();
  for (const auto& box : detection.accepted_faces) {
    auto aligned = aligner_.align(frame, box);
    if (!aligned) return fail(aligned.error());
    auto embedding = embedder_.embed(*aligned);
    if (!embedding) return fail(embedding.error());
    result.embeddings.push_back(std::move(*embedding));
  }
  // Moved last, after the counts and the accepted boxes have been read from the detection.
  result.rejected_faces = std::move(detection.rejected_faces);
  return result;
}

}  // namespace pellora::vision
