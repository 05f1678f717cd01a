// Repeat suppression of events and log lines: faces and gestures alike.
#pragma once

#include <optional>
#include <string>

namespace pellora::vision {

// An item goes out when it differs from the last one, or when the same one was last sent at least
// `repeat_seconds` ago.
class FaceEventState {
 public:
  explicit FaceEventState(double repeat_seconds) : repeat_seconds_(repeat_seconds) {}
  bool should_send(const std::string& signature, double now);
  void clear();
  void remember_identity(std::string id) { last_identified_id_ = std::move(id); }
  const std::optional<std::string>& last_identified_id() const { return last_identified_id_; }

 private:
  double repeat_seconds_;
  std::optional<std::string> last_signature_;
  double last_sent_at_ = 0;
  std::optional<std::string> last_identified_id_;
};

}  // namespace pellora::vision
