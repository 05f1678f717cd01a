#include "enrollment.h"

#include <algorithm>

namespace pellora::vision {

std::optional<std::string> EnrollmentState::next_pose() const {
  for (const auto& pose : required_poses) {
    if (!accepted_poses.contains(pose)) return pose;
  }
  return std::nullopt;
}

}  // namespace pellora::vision
