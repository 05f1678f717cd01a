/*
 * Follows a face from the frame to its vector: the aligner cuts the box with a margin and makes a
 * 112 x 112 grey picture, an embedder turns that into numbers, and the pipeline joins detector and
 * embedder. The ONNX tests generate small models with a Python script in scratch folders and
 * compare the embedder with a numpy calculation of the same model. Other tests fix which file of a
 * model pack is chosen and which error or reason comes back when a model is missing or unusable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>

#include "face_embedding.h"
#include "face_fixtures.h"
#include "support/scratch.h"

namespace pellora::vision {
namespace {

using pellora::testing::ScratchDir;
using pellora::testing::write_text;
using testing::face_frame;
using testing::make_model;

// Euclidean length, summed in double so that adding up many small float squares loses little
// precision.
double norm(const std::vector<float>& v) {
  double s = 0;
  for (float x : v) s += static_cast<double>(x) * x;
  return std::sqrt(s);
}

TEST(FaceAligner, MarginsAreCutAtTheFrameEdges) {
  Frame f(200, 300, CV_8UC3, cv::Scalar(10, 20, 30));
  FaceAligner aligner;
  // The box touches the left edge, so a 15 % margin would begin at x = -15; the crop is cut there
  // and still scaled to the full size.
  auto aligned = aligner.align(f, {0, 50, 100, 100});
  ASSERT_TRUE(aligned);
  EXPECT_EQ(aligned->pixels.rows, 112);
  EXPECT_EQ(aligned->pixels.cols, 112);
  EXPECT_EQ(aligned->pixels.type(), CV_8UC1);
  // The box begins 100 pixels right of and below the frame, too far for its margin to reach back
  // in, so nothing is left to crop.
  auto empty = aligner.align(f, {400, 300, 50, 50});
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().text, "empty face crop");
}

TEST(FaceAligner, CropTakesTheMarginOnBothSides) {
  // A white box with a black margin ring: the crop (15 % each side) holds both, in its proportions.
  Frame f(300, 300, CV_8UC1, cv::Scalar(0));
  f(cv::Rect(100, 100, 100, 100)).setTo(cv::Scalar(255));
  // The crop runs from 85 to 215, 130 pixels scaled to 112, which makes the ring about 13 pixels
  // wide. Row 2 therefore lies in the ring and (56, 56) in the white box.
  auto aligned = FaceAligner().align(f, {100, 100, 100, 100});
  ASSERT_TRUE(aligned);
  // After equalisation the ring is dark and the middle bright.
  EXPECT_LT(aligned->pixels.at<unsigned char>(2, 56), 60);
  EXPECT_GT(aligned->pixels.at<unsigned char>(56, 56), 200);
}

TEST(MockFaceEmbedder, FlatFaceIsZeroOtherwiseUnitLength) {
  MockFaceEmbedder embedder;
  EXPECT_EQ(embedder.model_version(), "mock-face-embedding-v1");
  // A face without contrast is a success with 128 zeros here, unlike the ONNX embedder, which
  // reports a zero output as an error.
  auto flat = embedder.embed({cv::Mat(112, 112, CV_8UC1, cv::Scalar(77))});
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->vector, std::vector<float>(128, 0.0f));
  // With its 54 pixel margin the box spans x 86 to 554 and y 6 to 474, so the frame edges cut
  // nothing off.
  auto aligned = FaceAligner().align(face_frame("face-a.png"), {140, 60, 360, 360});
  ASSERT_TRUE(aligned);
  auto e = embedder.embed(*aligned);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->vector.size(), 128u);
  EXPECT_NEAR(norm(e->vector), 1.0, 1e-5);
  EXPECT_EQ(e->model_version, "mock-face-embedding-v1");
}

TEST(RecognitionModel, FoundInThePack) {
  ScratchDir dir;
  auto pack = dir / "buffalo_m";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::size_t>> files;
    std::string expected;  // file name, or the start of the error
  };
  // A preferred name wins whatever its size: 10 bytes beat 5000, and 1 byte beats 10 when the name
  // ranks higher. Size decides between the other models, and files that are not .onnx do not
  // count, even the 9000 byte text.
  const std::vector<Case> cases = {
      {"preferred name over a larger model", {{"recognition.onnx", 10}, {"other.onnx", 5000}}, "recognition.onnx"},
      {"first preferred name wins",
       {{"recognition.onnx", 10}, {"w600k_mbf.onnx", 10}, {"w600k_r50.onnx", 1}},
       "w600k_r50.onnx"},
      {"largest otherwise",
       {{"det_10g.onnx", 300}, {"genderage.onnx", 20}, {"rec.onnx", 900}, {"notes.txt", 9000}},
       "rec.onnx"},
      {"no model", {{"readme.txt", 1}}, "No ONNX files found in InsightFace model pack: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The pack is rebuilt for each case, or models of an earlier case would still be found.
    std::filesystem::remove_all(pack);
    std::filesystem::create_directories(pack);
    for (const auto& [name, size] : c.files) write_text(pack / name, std::string(size, 'x'));
    auto found = find_recognition_model(dir.path(), "buffalo_m");
    // `expected` also selects the branch: an .onnx ending means success, anything else is the
    // start of an error that ends with the pack's path.
    if (c.expected.ends_with(".onnx")) {
      ASSERT_TRUE(found) << found.error().text;
      EXPECT_EQ(found->filename(), c.expected);
    } else {
      ASSERT_FALSE(found);
      EXPECT_EQ(found.error().text, c.expected + pack.string());
    }
  }
  auto missing = find_recognition_model(dir.path(), "antelope");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text, "InsightFace model pack missing: " + (dir / "antelope").string());
  // These names would lead out of the model folder, into a nested one, or to the model folder
  // itself; they are refused before the question whether a pack exists.
  for (const char* bad : {"../buffalo_m", "a/b", "..", ".", ""}) {
    SCOPED_TRACE(bad);
    auto refused = find_recognition_model(dir.path(), bad);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().text.starts_with("face model pack must be a plain folder name"))
        << refused.error().text;
  }
}

// The numpy reference of the generated model for an image written as raw bytes.
std::vector<double> reference_output(const std::filesystem::path& model, const cv::Mat& image, const ScratchDir& dir) {
  auto raw = dir / "input.raw";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the script reads it. The single write needs a matrix without gaps between rows; a 112 x
  // 112 colour image gives 37632 bytes.
  std::ofstream(raw, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data), static_cast<std::streamsize>(image.total() * image.elemSize()));
  // Raw bytes carry no shape, so columns, rows and channels go along as arguments. The quotes keep
  // a path with spaces in one piece.
  std::string command = "/usr/bin/python3 '" + std::string(PELLORA_VISION_MODEL_SCRIPT) + "' reference '" +
                        model.string() + "' '" + raw.string() + "' " + std::to_string(image.cols) + " " +
                        std::to_string(image.rows) + " " + std::to_string(image.channels()) + " > '" +
                        (dir / "out.json").string() + "'";
  // A failed script gives an empty vector, which the caller's check for 16 values turns into a
  // test failure.
  if (std::system(command.c_str()) != 0) return {};
  return nlohmann::json::parse(pellora::testing::read_text(dir / "out.json")).get<std::vector<double>>();
}

TEST(OnnxEmbedder, MatchesTheNumpyReference) {
  ScratchDir dir;
  ASSERT_TRUE(make_model("tiny", dir / "models" / "pack" / "recognition.onnx"));
  auto embedder = InsightFaceOnnxEmbedder::create(dir / "models", "pack");
  ASSERT_TRUE(embedder) << embedder.error().text;
  // The version text names buffalo_m although the pack folder is called "pack": it does not follow
  // the folder.
  EXPECT_EQ((*embedder)->model_version(), "insightface-buffalo_m-v1");

  // A colour picture whose red and blue differ, so a swapped channel order gives another vector.
  cv::Mat colour;
  // Frame and picture are both 160 a side, so no grey border gets into the image.
  cv::resize(face_frame("face-b.png", 160, 160, 160), colour, cv::Size(112, 112), 0, 0, cv::INTER_AREA);
  cv::Mat grey;
  cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
  // The embedder has to take three channels and one; the reference is told which it gets.
  for (const cv::Mat& image : {colour, grey}) {
    SCOPED_TRACE(image.channels());
    auto expected = reference_output(dir / "models" / "pack" / "recognition.onnx", image, dir);
    ASSERT_EQ(expected.size(), 16u);
    double expected_norm = 0;
    for (double v : expected) expected_norm += v * v;
    expected_norm = std::sqrt(expected_norm);
    auto e = (*embedder)->embed({image});
    ASSERT_TRUE(e) << e.error().text;
    ASSERT_EQ(e->vector.size(), 16u);
    // The reference is the model's raw output and the embedder returns unit length, so the
    // reference is divided by its norm first.
    for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(e->vector[i], expected[i] / expected_norm, 1e-5) << i;
  }
  // The same picture with red and blue exchanged is told apart.
  cv::Mat swapped;
  cv::cvtColor(colour, swapped, cv::COLOR_BGR2RGB);
  auto a = (*embedder)->embed({colour});
  auto b = (*embedder)->embed({swapped});
  ASSERT_TRUE(a && b);
  double dot = 0;
  for (std::size_t i = 0; i < 16; ++i) dot += a->vector[i] * b->vector[i];
  // Both vectors have unit length, so the dot product is their cosine; a value near 1 would mean
  // the channel order made no difference.
  EXPECT_LT(dot, 0.999);
}

TEST(OnnxEmbedder, ZeroOutputAndUnusableModels) {
  ScratchDir dir;
  ASSERT_TRUE(make_model("zero", dir / "zero" / "buffalo_m" / "recognition.onnx"));
  // No pack is named here, so the model must lie in the default one, buffalo_m.
  auto zero = InsightFaceOnnxEmbedder::create(dir / "zero");
  ASSERT_TRUE(zero) << zero.error().text;
  auto e = (*zero)->embed({cv::Mat(112, 112, CV_8UC1, cv::Scalar(90))});
  // A zero vector has no direction and cannot be scaled to unit length, so it comes back as an
  // error.
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().text, "empty insightface embedding");

  // The file has a preferred name and is found by the search, so the failure comes from loading
  // it.
  write_text(dir / "broken" / "buffalo_m" / "w600k_r50.onnx", "this is not a model");
  auto broken = InsightFaceOnnxEmbedder::create(dir / "broken");
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().text.starts_with("face model cannot be loaded: ")) << broken.error().text;
}

TEST(LoadFaceEmbedder, ByProvider) {
  ScratchDir dir;
  Settings s;
  s.provider = "mock";
  // The result is an embedder and a reason; in the three calls of this test exactly one of the two
  // is set.
  auto [mock, none] = load_face_embedder(s);
  ASSERT_TRUE(mock);
  EXPECT_FALSE(none);
  // The mock loaded through the settings carries the InsightFace version, not its own default. The
  // version matters because the matcher ignores templates of a different one.
  EXPECT_EQ(mock->model_version(), "insightface-buffalo_m-v1");

  s.provider = "opencv";
  s.face_model_dir = (dir / "models").string();
  s.face_model_pack = "buffalo_m";
  auto [missing, reason] = load_face_embedder(s);
  EXPECT_FALSE(missing);
  EXPECT_EQ(reason,
            std::optional<std::string>("InsightFace model pack missing: " + (dir / "models" / "buffalo_m").string()));

  // The same settings succeed once the pack holds a model, so the earlier failure is not
  // remembered.
  ASSERT_TRUE(make_model("tiny", dir / "models" / "buffalo_m" / "w600k_mbf.onnx"));
  auto [onnx, ok] = load_face_embedder(s);
  EXPECT_TRUE(onnx);
  EXPECT_FALSE(ok);
}

TEST(FaceEmbeddingPipeline, EmbedsEachAcceptedFace) {
  auto detector = HaarFaceDetector::create(find_haar_cascade());
  ASSERT_TRUE(detector);
  MockFaceEmbedder embedder("insightface-buffalo_m-v1");
  // Detector and embedder are declared before the pipeline that works with them, so they are
  // destroyed after it.
  FaceEmbeddingPipeline pipeline(**detector, embedder);
  auto one = pipeline.process(face_frame("face-a.png"));
  ASSERT_TRUE(one);
  EXPECT_EQ(one->detected_count, 1u);
  EXPECT_EQ(one->accepted_count, 1u);
  ASSERT_EQ(one->embeddings.size(), 1u);
  EXPECT_EQ(one->embeddings[0].model_version, "insightface-buffalo_m-v1");
  // A face rejected by the gate is no error: it is counted as detected, listed as rejected and
  // gets no embedding.
  auto small = pipeline.process(face_frame("face-a.png", 640, 480, 200));
  ASSERT_TRUE(small);
  EXPECT_EQ(small->detected_count, 1u);
  EXPECT_EQ(small->accepted_count, 0u);
  EXPECT_TRUE(small->embeddings.empty());
  EXPECT_EQ(small->rejected_faces.size(), 1u);
}

}  // namespace
}  // namespace pellora::vision
