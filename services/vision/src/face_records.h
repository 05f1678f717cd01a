// Plain face records shared by the protocol, matching and enrollment (no image types here).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pellora::vision {

// The similarity a face must reach to count as the person when neither the template nor the
// settings name another.
inline constexpr double kDefaultFaceMatchThreshold = 0.92;

// A face's feature vector and the model version that made it.
struct FaceEmbedding {
  std::vector<float> vector;
  std::string model_version;
};

// One known face identity, as the core sends it.
struct FaceIdentityTemplate {
  std::string face_identity_id;
  FaceEmbedding embedding;
  std::optional<double> match_threshold;
  bool active = true;
};

}  // namespace pellora::vision
