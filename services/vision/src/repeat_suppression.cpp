/*
 * Lets a signature through when it changes or its repeat time has passed; a suppressed call leaves
 * last_sent_at_ alone, so steady signals still repeat.
 */
#include "repeat_suppression.h"

namespace pellora::vision {

bool FaceEventState::should_send(const std::string& signature, double now) {
  if (signature != last_signature_) {
    last_signature_ = signature;
    last_sent_at_ = now;
    return true;
  }
  if (now - last_sent_at_ >= repeat_seconds_) {
    last_sent_at_ = now;
    return true;
  }
  return false;
}

void FaceEventState::clear() {
  last_signature_.reset();
  last_sent_at_ = 0;
  last_identified_id_.reset();
}

}  // namespace pellora::vision
