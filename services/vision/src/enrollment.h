// Enrollment sessions: collecting one accepted face sample per required pose for the core.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "log.h"

namespace pellora::vision {

struct FaceQualityResult;

struct EnrollmentState {
  std::string session_id;
  std::string model_version;
  std::vector<std::string> required_poses;
  std::set<std::string> accepted_poses;
  // The signature of the last rejection sent, or none.
  std::optional<std::string> last_rejected_reason;

  // The first required pose without a sample, or none when every pose has one.
  std::optional<std::string> next_pose() const;
};

// {reason, brightness, sharpness, sizeRatio} of the first rejected face, rounded; none without one.
std::optional<OrderedJson> summarize_quality_rejection(const std::vector<FaceQualityResult>& rejected_faces);

}  // namespace pellora::vision
