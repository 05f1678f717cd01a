// Test frames made from the committed face pictures, and the generated ONNX models.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "camera.h"

namespace pellora::vision::testing {

inline std::filesystem::path fixture(const std::string& name) {
  return std::filesystem::path(PELLORA_VISION_FIXTURES) / name;
}

// A `width` x `height` frame of mid grey with the face picture scaled to `side` pixels square in
// its middle.
inline Frame face_frame(const std::string& picture, int width = 640, int height = 480, int side = 400) {
  cv::Mat face = cv::imread(fixture(picture).string(), cv::IMREAD_COLOR);
  if (face.empty()) throw std::runtime_error("missing test picture " + picture);
  Frame frame(height, width, CV_8UC3, cv::Scalar(128, 128, 128));
  cv::Mat scaled;
  cv::resize(face, scaled, cv::Size(side, side), 0, 0, cv::INTER_AREA);
  scaled.copyTo(frame(cv::Rect((width - side) / 2, (height - side) / 2, side, side)));
  return frame;
}

// Makes a model with the generator script (kind: tiny, zero, resnet50) at `path`; true on success.
inline bool make_model(const std::string& kind, const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  std::string command = "/usr/bin/python3 '" + std::string(PELLORA_VISION_MODEL_SCRIPT) + "' " + kind + " '" +
                        path.string() + "' > /dev/null 2>&1";
  return std::system(command.c_str()) == 0 && std::filesystem::exists(path);
}

}  // namespace pellora::vision::testing
