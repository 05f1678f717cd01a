// The enrollment step of a vision cycle: accept one sample for the next pose, or reject the frame.
#pragma once

#include "enrollment.h"
#include "face_matching.h"

namespace pellora::vision {

// Once per cycle in ENROLLMENT with a session: sends "vision.enrollment.sample.accepted" for the next
// pose, or a rejection (each rejection kind sent once until another result comes between). `session`
// is not touched once a send has begun: a command may end or replace it while the send waits.
asio::awaitable<Status> send_enrollment_result(const SendEvent& send, EnrollmentState& session,
                                               const FaceMatchingResult& result);

// Sends "vision.enrollment.sample.rejected" unless it repeats the last rejection.
asio::awaitable<Status> send_enrollment_rejected(const SendEvent& send, EnrollmentState& session, std::string reason,
                                                 std::size_t detected, std::optional<OrderedJson> quality);

}  // namespace pellora::vision
