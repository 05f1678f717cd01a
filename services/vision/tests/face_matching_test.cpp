/*
 * Covers what happens to a face vector after embedding: the matcher compares it with stored
 * templates and decides between match, ambiguous and unknown, then the result is sent as an event
 * and written as a log line. Vectors of two values make each similarity a chosen number. Repeats
 * are held back by a FaceEventState that lives across calls, so in those tests the order of the
 * calls and their times in seconds matter.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "face_matching.h"
#include "vision_test_support.h"

namespace pellora::vision::testing {
namespace {

// Probe and templates share this version unless a case names another; with different versions they
// would not be compared.
const std::string kModel = "insightface-buffalo_m-v1";

// A unit vector whose similarity with e0 = (1, 0) is `s`.
std::vector<float> at(double s) { return {static_cast<float>(s), static_cast<float>(std::sqrt(1 - s * s))}; }

// Passing nullopt as the threshold leaves the decision to the matcher's own threshold.
FaceIdentityTemplate tmpl(std::string id, std::vector<float> v, std::optional<double> threshold = 0.92,
                          std::string model = kModel) {
  return {std::move(id), {std::move(v), std::move(model)}, threshold, true};
}

// The probe is e0, so the similarity with a template `at(s)` is s itself.
const FaceEmbedding kProbe{{1.0f, 0.0f}, kModel};

TEST(Similarity, CosineLimitedToZeroAndOne) {
  // The length of a vector does not matter: 28 / (sqrt(14) * sqrt(56)) = 1.
  EXPECT_NEAR(similarity({1, 2, 3}, {2, 4, 6}), 1.0, 1e-6);
  // The cosine is -1 here and is raised to 0.
  EXPECT_EQ(similarity({1, 0}, {-1, 0}), 0.0);
  // Vectors that cannot be compared, through different lengths or a zero length, score 0 instead
  // of failing.
  EXPECT_EQ(similarity({1, 0}, {1, 0, 0}), 0.0);
  EXPECT_EQ(similarity({0, 0}, {1, 0}), 0.0);
  EXPECT_NEAR(similarity({1, 0}, at(0.4)), 0.4, 1e-6);
}

TEST(FaceMatcher, Decisions) {
  struct Case {
    const char* name;
    std::vector<FaceIdentityTemplate> templates;
    MatchStatus status;
    std::optional<std::string> candidate;
    std::optional<std::string> reason;
    // The best compared template, filled in even when it stays below its threshold; `threshold` is
    // the one that applied to it.
    std::optional<std::string> nearest;
    std::optional<double> threshold;
    // Counts templates, not identities: two good templates of A give 2.
    std::size_t plausible;
  };
  // The margin is 0.04: 0.95 against 0.93 leaves 0.02 and is ambiguous, 0.96 against 0.92 leaves
  // 0.04 and is enough. In the last case 0.60 fails its own 0.99, but the identity's last template
  // sets 0.55, so 0.60 matches and 0.5 is not plausible.
  const std::vector<Case> cases = {
      {"no templates", {}, MatchStatus::Unknown, std::nullopt, "below_threshold", std::nullopt, std::nullopt, 0},
      {"two templates of one identity",
       {tmpl("A", at(0.99)), tmpl("A", at(0.95))},
       MatchStatus::Match,
       "A",
       std::nullopt,
       "A",
       0.92,
       2},
      {"A 0.95 and B 0.93 are ambiguous",
       {tmpl("A", at(0.95)), tmpl("B", at(0.93))},
       MatchStatus::Ambiguous,
       std::nullopt,
       "multiple_plausible_matches",
       "A",
       0.92,
       2},
      {"A 0.96 and B 0.92 is a match",
       {tmpl("B", at(0.92)), tmpl("A", at(0.96))},
       MatchStatus::Match,
       "A",
       std::nullopt,
       "A",
       0.92,
       2},
      {"own low threshold", {tmpl("A", at(0.40), 0.35)}, MatchStatus::Match, "A", std::nullopt, "A", 0.35, 1},
      {"below its threshold",
       {tmpl("A", at(0.40))},
       MatchStatus::Unknown,
       std::nullopt,
       "below_threshold",
       "A",
       0.92,
       0},
      {"matcher threshold when the template has none",
       {tmpl("A", at(0.50), std::nullopt)},
       MatchStatus::Match,
       "A",
       std::nullopt,
       "A",
       0.45,
       1},
      {"other model versions are ignored",
       {tmpl("A", at(1.0), 0.92, "mock-face-embedding-v1")},
       MatchStatus::Unknown,
       std::nullopt,
       "below_threshold",
       std::nullopt,
       std::nullopt,
       0},
      {"another length scores zero",
       {tmpl("A", {1, 0, 0})},
       MatchStatus::Unknown,
       std::nullopt,
       "below_threshold",
       "A",
       0.92,
       0},
      {"the last template of an identity sets its threshold",
       {tmpl("A", at(0.60), 0.99), tmpl("A", at(0.5), 0.55)},
       MatchStatus::Match,
       "A",
       std::nullopt,
       "A",
       0.55,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 0.45 applies where a template has no threshold of its own; 0.04 is the lead the best
    // identity needs over another.
    FaceMatcher matcher(c.templates, 0.45, 0.04);
    auto r = matcher.match(kProbe);
    EXPECT_EQ(r.status, c.status);
    // Reduced to the id or nullopt, so one comparison checks both presence and name without
    // reading an empty optional.
    EXPECT_EQ(r.candidate ? std::optional(r.candidate->face_identity_id) : std::nullopt, c.candidate);
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_EQ(r.nearest_candidate ? std::optional(r.nearest_candidate->face_identity_id) : std::nullopt, c.nearest);
    EXPECT_EQ(r.match_threshold, c.threshold);
    EXPECT_EQ(r.plausible_candidates.size(), c.plausible);
  }
}

TEST(FaceMatcher, TemplatesThatCannotBeCompared) {
  std::vector<FaceIdentityTemplate> templates{tmpl("A", at(1.0)), tmpl("B", {1, 0, 0}),
                                              tmpl("C", at(1.0), 0.9, "other")};
  FaceMatcher matcher(templates);
  // B has three values against the probe's two and C has another version. They are listed in
  // template order with the reason, and A, which can be compared, is left out.
  auto skipped = matcher.incomparable(kProbe);
  ASSERT_EQ(skipped.size(), 2u);
  EXPECT_EQ(skipped[0].face_identity_id, "B");
  EXPECT_EQ(skipped[0].reason, "dimension_mismatch");
  EXPECT_EQ(skipped[1].face_identity_id, "C");
  EXPECT_EQ(skipped[1].reason, "model_version_mismatch");
  EXPECT_EQ(matcher.match(kProbe).candidate->face_identity_id, "A") << "never a false match through them";
}

TEST(FaceEventState, RepeatSuppression) {
  FaceEventState s(10);
  EXPECT_TRUE(s.should_send("a", 100));
  EXPECT_FALSE(s.should_send("a", 109.9));
  // The window includes its end: 9.9 s after the last sending is too early, 10 s is enough.
  EXPECT_TRUE(s.should_send("a", 110));
  EXPECT_TRUE(s.should_send("b", 111));
  // "a" was sent 2 s ago, but "b" came in between. Just the last key is remembered, so a change of
  // key goes out at once.
  EXPECT_TRUE(s.should_send("a", 112));
  s.clear();
  EXPECT_TRUE(s.should_send("a", 113));
}

FaceMatchResult matched(std::string id, double confidence) {
  FaceMatchResult r;
  r.status = MatchStatus::Match;
  r.candidate = FaceMatchCandidate{std::move(id), confidence};
  r.plausible_candidates = {*r.candidate};
  r.nearest_candidate = r.candidate;
  r.match_threshold = 0.92;
  return r;
}

// Without a nearest identity the threshold stays empty too, as in the matcher's result when no
// template could be compared. The reason follows from the status.
FaceMatchResult unknown(std::optional<std::string> nearest, double confidence,
                        MatchStatus status = MatchStatus::Unknown) {
  FaceMatchResult r;
  r.status = status;
  r.reason = status == MatchStatus::Unknown ? "below_threshold" : "multiple_plausible_matches";
  if (nearest) {
    r.nearest_candidate = FaceMatchCandidate{*nearest, confidence};
    r.match_threshold = 0.92;
  }
  return r;
}

// Keeps sender and state together across cycles, so that suppression carries over from one cycle
// to the next. The window is 10 s and the margin for holding back an unknown is 0.04.
struct FaceEvents {
  RecordingSender sent;
  FaceEventState state{10};
  // `faces` is the number of faces seen and may be larger than the number of matches, since faces
  // rejected by the gate have no match.
  void cycle(const std::vector<FaceMatchResult>& matches, std::size_t faces, double now) {
    auto s = run_to_end(send_face_result(sent.sender(), state, matches, faces, now, 0.04));
    ASSERT_TRUE(s);
  }
};

TEST(SendFaceResult, IdentifiedRepeatedEveryTenSecondsUntilNobodyIsSeen) {
  FaceEvents f;
  // One cycle a second, 22 in all; the ones between the full tens are suppressed.
  for (double t = 0; t <= 21; t += 1) f.cycle({matched("A", 0.97)}, 1, t);
  auto identified = f.sent.of_type("vision.face.identified");
  ASSERT_EQ(identified.size(), 3u) << "at 0, 10 and 20 s";
  EXPECT_EQ(identified[0].payload,
            (Json{{"candidates", Json::array({Json{{"faceIdentityId", "A"}, {"confidence", 0.97}}})}}));
  f.cycle({}, 0, 22);  // nobody in view clears the suppression
  // The last sending was at 20 s, so without the empty cycle this one would be held back until 30
  // s.
  f.cycle({matched("A", 0.97)}, 1, 23);
  EXPECT_EQ(f.sent.of_type("vision.face.identified").size(), 4u);
}

TEST(SendFaceResult, UnknownIsHeldBackJustBelowTheLastIdentified) {
  FaceEvents f;
  f.cycle({matched("A", 0.95)}, 1, 0);
  f.cycle({unknown("A", 0.90)}, 1, 1);
  EXPECT_TRUE(f.sent.of_type("vision.face.unknown").empty()) << "0.92 - 0.90 is within the margin";
  // 0.92 - 0.87 = 0.05 is more than the margin of 0.04, so the face no longer passes for a weak
  // view of A and the unknown goes out.
  f.cycle({unknown("A", 0.87)}, 1, 2);
  auto unknowns = f.sent.of_type("vision.face.unknown");
  ASSERT_EQ(unknowns.size(), 1u);
  // The payload gives the number of faces and does not tell who was nearest.
  EXPECT_EQ(unknowns[0].payload, (Json{{"faceCount", 1}}));
}

TEST(SendFaceResult, AmbiguousAndMixedFaces) {
  FaceEvents ambiguous;
  // Nobody was identified before, so there is nothing to hold the ambiguous result back.
  ambiguous.cycle({unknown("A", 0.95, MatchStatus::Ambiguous)}, 1, 0);
  EXPECT_EQ(ambiguous.sent.types(), (std::vector<std::string>{"vision.face.unknown"}));

  FaceEvents after_a;
  after_a.cycle({matched("A", 0.97)}, 1, 0);
  FaceMatchResult amb = unknown("A", 0.95, MatchStatus::Ambiguous);
  after_a.cycle({amb}, 1, 1);
  EXPECT_EQ(after_a.sent.types(), (std::vector<std::string>{"vision.face.identified"})) << "A was identified last";

  FaceEvents two;
  // One match is enough for an identified event; the unknown face beside it adds neither an event
  // nor a candidate.
  two.cycle({unknown(std::nullopt, 0), matched("B", 0.96)}, 2, 0);
  ASSERT_EQ(two.sent.types(), (std::vector<std::string>{"vision.face.identified"}));
  EXPECT_EQ(two.sent.events[0].payload["candidates"].size(), 1u);

  FaceEvents rejected;
  // An empty match list with faces in view differs from nobody in view: it is reported as unknown
  // with the full count.
  rejected.cycle({}, 3, 0);  // three faces, all rejected by the gate
  ASSERT_EQ(rejected.sent.types(), (std::vector<std::string>{"vision.face.unknown"}));
  EXPECT_EQ(rejected.sent.events[0].payload["faceCount"], 3);
}

TEST(LogFaceResult, LinesAndTheirSuppression) {
  CapturedLines lines;
  FaceEventState logs(10);
  log_face_result(logs, {}, 2, 0, 0);
  // 5 s after the first line and with the same counts, so within the window of 10 s no second line
  // is written.
  log_face_result(logs, {}, 2, 0, 5);
  auto rejected = lines.logs("face recognition quality rejected");
  ASSERT_EQ(rejected.size(), 1u);
  EXPECT_EQ(rejected[0]["detectedFaces"], 2);
  EXPECT_EQ(rejected[0]["acceptedFaces"], 0);

  log_face_result(logs, {matched("A", 0.987654321)}, 1, 1, 6);
  // The same identity a second later writes no line, although its confidence has changed.
  log_face_result(logs, {matched("A", 0.95)}, 1, 1, 7);
  // Another status and identity get their line at once. For an unknown face the id in the line is
  // the nearest candidate, not an identified person.
  log_face_result(logs, {unknown("B", 0.5)}, 1, 1, 8);
  auto results = lines.logs("face recognition result");
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0]["status"], "MATCH");
  EXPECT_TRUE(results[0]["reason"].is_null());
  EXPECT_EQ(results[0]["faceIdentityId"], "A");
  // The log rounds to four places: 0.987654321 becomes 0.9877.
  EXPECT_EQ(results[0]["confidence"], 0.9877);
  EXPECT_EQ(results[0]["threshold"], 0.92);
  EXPECT_EQ(results[1]["status"], "UNKNOWN");
  EXPECT_EQ(results[1]["reason"], "below_threshold");
  EXPECT_EQ(results[1]["faceIdentityId"], "B");
  // The line's keys, in order.
  std::vector<std::string> keys;
  // Parsed with the JSON type that keeps the order of the keys; nlohmann's default type sorts them
  // and would hide a change of order.
  auto last = OrderedJson::parse(lines.raw().back());
  for (const auto& [k, v] : last.items()) keys.push_back(k);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"timestamp", "component", "severity", "message", "status", "reason",
                                      "detectedFaces", "acceptedFaces", "faceIdentityId", "confidence", "threshold"}));
}

}  // namespace
}  // namespace pellora::vision::testing
