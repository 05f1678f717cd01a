// The ONNX face embedder on OpenCV's dnn module (the CPU back end).
#include <fmt/format.h>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include "face_embedding.h"

namespace pellora::vision {
using common::Error;
using common::fail;

// Keeps the OpenCV network out of the class's own members, which reach it only through session_.
struct InsightFaceOnnxEmbedder::Session {
  cv::dnn::Net net;
};

InsightFaceOnnxEmbedder::InsightFaceOnnxEmbedder(std::unique_ptr<Session> session, std::filesystem::path model_path)
    : session_(std::move(session)), model_path_(std::move(model_path)) {}

// Defaulted here, after Session is defined, because unique_ptr cannot delete an incomplete type.
InsightFaceOnnxEmbedder::~InsightFaceOnnxEmbedder() = default;

Result<std::unique_ptr<InsightFaceOnnxEmbedder>> InsightFaceOnnxEmbedder::create(const std::filesystem::path& folder,
                                                                                 const std::string& pack) {
  auto model = find_recognition_model(folder, pack);
  if (!model) return fail(model.error());
  auto session = std::make_unique<Session>();
  try {
    session->net = cv::dnn::readNetFromONNX(model->string());
    if (session->net.empty()) return fail(Error::message(fmt::format("face model has no layers: {}", model->string())));
    session->net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    session->net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
  } catch (const cv::Exception& e) {
    return fail(Error::message(fmt::format("face model cannot be loaded: {}: {}", model->string(), e.msg)));
  }
  return std::unique_ptr<InsightFaceOnnxEmbedder>(new InsightFaceOnnxEmbedder(std::move(session), *model));
}

Result<FaceEmbedding> InsightFaceOnnxEmbedder::embed(const AlignedFace& face) {
  // OpenCV reports bad input by throwing, for example when resize gets an empty image. The handler
  // below turns that into an error result like any other.
  try {
    cv::Mat sized, rgb;
    // The resize happens here, so blobFromImage gets an empty size and leaves the dimensions
    // alone.
    cv::resize(face.pixels, sized, cv::Size(112, 112), 0, 0, cv::INTER_AREA);
    // The network is fed RGB; a one-channel crop is repeated into all three channels.
    if (sized.channels() == 1) cv::cvtColor(sized, rgb, cv::COLOR_GRAY2RGB);
    else cv::cvtColor(sized, rgb, cv::COLOR_BGR2RGB);
    // (value - 127.5) / 127.5, laid out 1 x 3 x 112 x 112.
    cv::Mat blob = cv::dnn::blobFromImage(rgb, 1.0 / 127.5, cv::Size(), cv::Scalar(127.5, 127.5, 127.5), false, false,
                                          CV_32F);
    // The blob holds values from -1 to 1: pixel 0 gives (0 - 127.5) / 127.5 = -1 and 255 gives 1.
    session_->net.setInput(blob);
    cv::Mat output = session_->net.forward();
    // One channel and one row, whatever shape the model's output has, so the iterators below walk
    // every value.
    cv::Mat flat = output.reshape(1, 1);
    std::vector<float> values;
    if (flat.depth() == CV_32F) values.assign(flat.begin<float>(), flat.end<float>());
    else {
      cv::Mat as_float;
      flat.convertTo(as_float, CV_32F);
      values.assign(as_float.begin<float>(), as_float.end<float>());
    }
    auto unit = unit_length(std::move(values));
    if (!unit) return fail(Error::message("empty insightface embedding"));
    // The model version travels with the vector, so that embeddings of different models can be
    // told apart.
    return FaceEmbedding{std::move(*unit), model_version_};
  } catch (const cv::Exception& e) {
    return fail(Error::message(fmt::format("face model inference failed: {}", e.msg)));
  }
}

}  // namespace pellora::vision
