// Enrollment sessions: collecting one accepted face sample per required pose for the core.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pellora::vision {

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

}  // namespace pellora::vision
