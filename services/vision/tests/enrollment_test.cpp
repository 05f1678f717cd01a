/*
 * These tests feed made-up face matching results to send_enrollment_result and check the events it
 * sends and the lines it logs. Session keeps one enrollment state across calls, so each cycle()
 * stands for one camera cycle and depends on those before it: accepted samples use up the required
 * poses, and the last rejection decides whether the next one is sent. Events are captured by a
 * recording sender, so no connection is involved.
 */
#include <gtest/gtest.h>

#include "enrollment_step.h"
#include "vision_test_support.h"

namespace pellora::vision::testing {
namespace {

const std::string kModel = "insightface-buffalo_m-v1";

FaceMatchingResult nobody() { return {}; }

// `accepted` also sets the number of embeddings, so the two agree unless a test builds its own
// result. The vector 0.6, 0.8 has length 1 (0.36 + 0.64), and its digits are easy to search for in
// the logs.
FaceMatchingResult faces(std::size_t detected, std::size_t accepted, const std::string& model = kModel) {
  FaceMatchingResult r;
  r.detected_count = detected;
  r.accepted_count = accepted;
  for (std::size_t i = 0; i < accepted; ++i) r.embeddings.push_back({{0.6f, 0.8f}, model});
  return r;
}

// One face found and none accepted, with more decimals than the event carries: 12.3456 is sent as
// 12.35 and 0.123456789 as 0.1235.
FaceMatchingResult dark_face() {
  FaceMatchingResult r;
  r.detected_count = 1;
  FaceQualityResult q;
  q.reason = "face_too_dark";
  q.brightness = 12.3456;
  q.size_ratio = 0.123456789;
  r.rejected_faces.push_back(q);
  return r;
}

struct Session {
  RecordingSender sent;
  EnrollmentState state{"enr-1", kModel, {"FRONTAL", "LEFT", "RIGHT"}, {}, std::nullopt};
  void cycle(const FaceMatchingResult& r) { ASSERT_TRUE(run_to_end(send_enrollment_result(sent.sender(), state, r))); }
};

TEST(Enrollment, AcceptsOnePosePerGoodCycleInOrder) {
  CapturedLines lines;
  Session s;
  // Four good cycles for three poses: the first three fill FRONTAL, LEFT and RIGHT in that order,
  // and the fourth must send nothing.
  for (int i = 0; i < 4; ++i) s.cycle(faces(1, 1));
  auto accepted = s.sent.of_type("vision.enrollment.sample.accepted");
  ASSERT_EQ(accepted.size(), 3u) << "nothing more once every pose has a sample";
  EXPECT_EQ(accepted[0].payload["pose"], "FRONTAL");
  EXPECT_EQ(accepted[1].payload["pose"], "LEFT");
  EXPECT_EQ(accepted[2].payload["pose"], "RIGHT");
  EXPECT_EQ(accepted[0].payload["sessionId"], "enr-1");
  EXPECT_EQ(accepted[0].payload["modelVersion"], kModel);
  EXPECT_EQ(accepted[0].payload["qualityScore"], 0.95);
  ASSERT_EQ(accepted[0].payload["embedding"].size(), 2u);
  EXPECT_NEAR(accepted[0].payload["embedding"][0].get<double>(), 0.6, 1e-6);
  // The key order is read from the ordered text, because the plain Json type sorts its keys and
  // would hide a change in order.
  std::vector<std::string> keys;
  auto ordered = OrderedJson::parse(accepted[0].ordered);
  for (const auto& [k, v] : ordered.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"sessionId", "embedding", "modelVersion", "qualityScore", "pose"}));
  auto logged = lines.logs("enrollment sample accepted");
  ASSERT_EQ(logged.size(), 3u);
  EXPECT_EQ(logged[2]["acceptedSamples"], 3);
  for (const auto& line : lines.raw()) EXPECT_EQ(line.find("0.6"), std::string::npos) << "no embedding in logs";
}

TEST(Enrollment, RejectionsAreSentOnceLoggedEveryCycle) {
  CapturedLines lines;
  Session s;
  // The same rejection three times in a row gives one event but three log lines.
  s.cycle(faces(2, 2));
  s.cycle(faces(2, 2));
  s.cycle(faces(2, 2));
  auto rejected = s.sent.of_type("vision.enrollment.sample.rejected");
  ASSERT_EQ(rejected.size(), 1u);
  EXPECT_EQ(rejected[0].payload,
            (Json{{"sessionId", "enr-1"}, {"reason", "face_count_not_one"}, {"detectedFaces", 2}}));
  EXPECT_EQ(lines.logs("enrollment sample rejected").size(), 3u);

  // Alternating between nobody and a dark face: every change is sent.
  s.cycle(nobody());
  s.cycle(dark_face());
  s.cycle(nobody());
  rejected = s.sent.of_type("vision.enrollment.sample.rejected");
  ASSERT_EQ(rejected.size(), 3u) << "two people and nobody are both face_count_not_one";
  EXPECT_EQ(rejected[1].payload["reason"], "face_too_dark");
  EXPECT_EQ(rejected[1].payload["quality"],
            (Json{{"reason", "face_too_dark"}, {"brightness", 12.35}, {"sharpness", 0.0}, {"sizeRatio", 0.1235}}));
  EXPECT_EQ(rejected[2].payload["detectedFaces"], 0);

  // An accepted sample in between lets the same rejection go out again.
  s.cycle(faces(1, 1));
  s.cycle(nobody());
  EXPECT_EQ(s.sent.of_type("vision.enrollment.sample.rejected").size(), 4u);
  // Entries 0 to 2 are the two people and entry 3 is nobody, which puts the dark face at 4. Log
  // lines count every cycle, unlike events.
  auto dark_line = lines.logs("enrollment sample rejected")[4];
  EXPECT_EQ(dark_line["quality"]["reason"], "face_too_dark");
}

TEST(Enrollment, ModelMismatchAndOtherRejections) {
  CapturedLines lines;
  Session s;
  // The session now expects another model than the one the faces carry, so a face of good quality
  // is still rejected.
  s.state.model_version = "mock-face-embedding-v1";
  for (int i = 0; i < 3; ++i) s.cycle(faces(1, 1));
  ASSERT_EQ(s.sent.types(), (std::vector<std::string>{"vision.enrollment.sample.rejected"}));
  EXPECT_EQ(s.sent.events[0].payload["reason"], "model_version_mismatch");
  auto line = lines.logs("enrollment sample rejected")[0];
  EXPECT_EQ(line["actualModel"], kModel);
  EXPECT_EQ(line["expectedModel"], "mock-face-embedding-v1");

  Session quality;
  // A face was found and none accepted, yet no rejected face explains why. A general reason is
  // sent and the quality key is left out.
  FaceMatchingResult no_reason;
  no_reason.detected_count = 1;
  quality.cycle(no_reason);
  EXPECT_EQ(quality.sent.events[0].payload["reason"], "face_quality_rejected");
  EXPECT_FALSE(quality.sent.events[0].payload.contains("quality"));

  Session no_embedding;
  // The counts claim an accepted face but the embedding list is empty; this must end in a
  // rejection, not in a read past the end.
  FaceMatchingResult lost;
  lost.detected_count = 1;
  lost.accepted_count = 1;
  no_embedding.cycle(lost);
  EXPECT_EQ(no_embedding.sent.events[0].payload["reason"], "embedding_unavailable");
}

TEST(Enrollment, EmptyAndRepeatedPoses) {
  // With no poses required the session is already complete, so neither a good face nor a missing
  // one sends anything.
  Session empty;
  empty.state.required_poses = {};
  empty.cycle(faces(1, 1));
  empty.cycle(nobody());
  EXPECT_TRUE(empty.sent.events.empty());

  Session twice;
  // Poses are matched by name, so one FRONTAL sample satisfies both entries and the second good
  // cycle has nothing left to fill.
  twice.state.required_poses = {"FRONTAL", "FRONTAL"};
  twice.cycle(faces(1, 1));
  twice.cycle(faces(1, 1));
  EXPECT_EQ(twice.sent.of_type("vision.enrollment.sample.accepted").size(), 1u);
}

}  // namespace
}  // namespace pellora::vision::testing
