/*
 * Turns one cycle's matching result into an accepted enrollment sample or a rejection. The step
 * takes the session's first open pose, then checks the face count, the quality gate, the presence
 * of an embedding and its model version, in that order; the first check that fails names the
 * reason. Rejections go through one sender that compares a signature kept in the session, so a
 * standing problem is logged every cycle but sent once. An acceptance marks the pose and clears
 * that signature before it sends.
 */
#include "enrollment.h"

#include "enrollment_step.h"
#include "protocol.h"

namespace pellora::vision {

// Walks the poses in their required order, so that list sets the order in which samples are
// collected: with front, left, right required and front and right accepted, the result is left.
std::optional<std::string> EnrollmentState::next_pose() const {
  for (const auto& pose : required_poses) {
    if (!accepted_poses.contains(pose)) return pose;
  }
  return std::nullopt;
}

// Only the first rejected face is described. Measures the gate did not reach are still 0, so a
// face that was too small shows brightness 0 and sharpness 0.
std::optional<OrderedJson> summarize_quality_rejection(const std::vector<FaceQualityResult>& rejected_faces) {
  if (rejected_faces.empty()) return std::nullopt;
  const auto& q = rejected_faces.front();
  OrderedJson out = OrderedJson::object();
  out["reason"] = q.reason ? OrderedJson(*q.reason) : OrderedJson(nullptr);
  out["brightness"] = round_to(q.brightness, 2);
  out["sharpness"] = round_to(q.sharpness, 2);
  // Four digits, because the ratio is a small fraction: 0.0312 would shrink to 0.03 with two.
  out["sizeRatio"] = round_to(q.size_ratio, 4);
  return out;
}

asio::awaitable<Status> send_enrollment_rejected(const SendEvent& send, EnrollmentState& session, std::string reason,
                                                 std::size_t detected, std::optional<OrderedJson> quality) {
  std::string quality_reason;
  if (quality && (*quality)["reason"].is_string()) quality_reason = (*quality)["reason"].get<std::string>();
  // The detected count is not part of the signature: going from two faces to three gives
  // "face_count_not_one:" both times and sends nothing new.
  std::string signature = reason + ":" + quality_reason;
  if (session.last_rejected_reason == signature) co_return Status{};
  // Stored before the send, since the session may be ended or replaced while the send waits.
  session.last_rejected_reason = signature;
  OrderedJson payload = OrderedJson::object();
  payload["sessionId"] = session.session_id;
  payload["reason"] = reason;
  payload["detectedFaces"] = detected;
  if (quality) payload["quality"] = std::move(*quality);
  co_return co_await send(std::string(event::enrollment_sample_rejected), std::move(payload));
}

asio::awaitable<Status> send_enrollment_result(const SendEvent& send, EnrollmentState& session,
                                               const FaceMatchingResult& result) {
  auto pose = session.next_pose();
  if (!pose) co_return Status{};
  std::size_t detected = result.detected_count;
  std::size_t accepted = result.accepted_count;
  // Captures by reference, so it may only be called before a send suspends. Fields in `extra` are
  // added after the common ones and replace any with the same key.
  auto log_rejected = [&](const std::string& reason, OrderedJson extra) {
    OrderedJson fields{{"sessionId", session.session_id},
                       {"reason", reason},
                       {"detectedFaces", detected},
                       {"acceptedFaces", accepted}};
    for (auto& [key, value] : extra.items()) fields[key] = value;
    log_info("enrollment sample rejected", fields);
  };
  // Covers both no face and several; with two faces it would be open whose sample this is.
  if (detected != 1) {
    log_rejected("face_count_not_one", OrderedJson::object());
    co_return co_await send_enrollment_rejected(send, session, "face_count_not_one", detected, std::nullopt);
  }
  // One face was detected, so here the gate turned it down and its measures are the first entry of
  // the rejected list. The general reason stands in when that entry is absent or names none.
  if (accepted != 1) {
    auto quality = summarize_quality_rejection(result.rejected_faces);
    std::string reason = quality && (*quality)["reason"].is_string() ? (*quality)["reason"].get<std::string>()
                                                                     : std::string("face_quality_rejected");
    OrderedJson extra = OrderedJson::object();
    // Copied, not moved, because the same summary goes into the event below.
    extra["quality"] = quality ? *quality : OrderedJson(nullptr);
    log_rejected(reason, std::move(extra));
    co_return co_await send_enrollment_rejected(send, session, reason, detected, std::move(quality));
  }
  // Must come before front(), which is undefined on an empty vector.
  if (result.embeddings.empty()) {
    log_rejected("embedding_unavailable", OrderedJson::object());
    co_return co_await send_enrollment_rejected(send, session, "embedding_unavailable", detected, std::nullopt);
  }
  const FaceEmbedding& embedding = result.embeddings.front();
  // The matcher leaves out templates whose model version differs from the probe's, so a sample
  // from another model would not serve the session's version.
  if (embedding.model_version != session.model_version) {
    OrderedJson extra = OrderedJson::object();
    extra["actualModel"] = embedding.model_version;
    extra["expectedModel"] = session.model_version;
    log_rejected("model_version_mismatch", std::move(extra));
    co_return co_await send_enrollment_rejected(send, session, "model_version_mismatch", detected, std::nullopt);
  }
  session.accepted_poses.insert(*pose);
  // With the signature cleared, the next pose can report the same kind of rejection again.
  session.last_rejected_reason.reset();
  // The command reader runs while the send waits and may cancel or replace the session: what the log
  // line tells is taken before, and the session is not touched after the send.
  OrderedJson accepted_line{{"sessionId", session.session_id},
                            {"pose", *pose},
                            {"acceptedSamples", session.accepted_poses.size()},
                            {"modelVersion", embedding.model_version}};
  OrderedJson payload = OrderedJson::object();
  payload["sessionId"] = session.session_id;
  payload["embedding"] = embedding.vector;
  payload["modelVersion"] = embedding.model_version;
  payload["qualityScore"] = 0.95;
  payload["pose"] = *pose;
  if (auto s = co_await send(std::string(event::enrollment_sample_accepted), std::move(payload)); !s) co_return s;
  log_info("enrollment sample accepted", accepted_line);
  co_return Status{};
}

}  // namespace pellora::vision
