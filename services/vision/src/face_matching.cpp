/*
 * Compares a frame's face vectors with the stored templates and reports the outcome. The pipeline
 * gets the embeddings and passes each to the matcher, which scores the active templates of the
 * same model version and decides between match, ambiguous and unknown. Two reporters then read
 * those results, one sending events and one writing log lines. Each builds a signature of what it
 * would report and asks the state it is given whether that is due at `now`, so repeats can be held
 * back.
 */
#include "face_matching.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include <fmt/format.h>

#include "log.h"
#include "protocol.h"

namespace pellora::vision {

// There is no default case, so a compiler can warn when a new status is not handled; unknown
// shares the final return.
std::string_view match_status_text(MatchStatus status) {
  switch (status) {
    case MatchStatus::Match: return "MATCH";
    case MatchStatus::Ambiguous: return "AMBIGUOUS";
    case MatchStatus::Unknown: break;
  }
  return "UNKNOWN";
}

namespace {

// Similarities are computed in 32-bit floats, so 0.96 comes out as 0.95999998: comparisons with
// thresholds and margins allow for that much, and 0.96 against 0.92 differs by the margin 0.04.
constexpr double kFloatSlack = 1e-6;

// Dot product and squared length of `a` in 32-bit floats, over eight lanes so that the compiler
// can use vector instructions (matching runs over every template in every cycle).
struct Sums {
  float dot = 0, aa = 0;
};

// Both arrays must hold `n` values. With n = 20, two rounds of eight cover 0 to 15 and the last
// loop adds the remaining four. The separate lanes matter because a compiler may not reorder float
// additions by itself under strict rules.
Sums sums(const float* a, const float* b, std::size_t n) {
  float dot[8] = {}, aa[8] = {};
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    for (int k = 0; k < 8; ++k) {
      dot[k] += a[i + k] * b[i + k];
      aa[k] += a[i + k] * a[i + k];
    }
  }
  Sums s;
  for (int k = 0; k < 8; ++k) {
    s.dot += dot[k];
    s.aa += aa[k];
  }
  for (; i < n; ++i) {
    s.dot += a[i] * b[i];
    s.aa += a[i] * a[i];
  }
  return s;
}

// Similarity of a template vector with a probe whose squared length is known.
double similarity_to(const std::vector<float>& t, const std::vector<float>& probe, float probe_aa) {
  // Must come before the sums, which read as many values from the probe as the template has.
  if (t.size() != probe.size() || t.empty()) return 0.0;
  Sums s = sums(t.data(), probe.data(), t.size());
  // A zero vector has no direction, and dividing by its length would give NaN.
  if (s.aa == 0.0f || probe_aa == 0.0f) return 0.0;
  // The cosine of the angle between them: (3, 4) and (4, 3) give 24 / (5 * 5) = 0.96.
  float cosine = s.dot / (std::sqrt(s.aa) * std::sqrt(probe_aa));
  if (!std::isfinite(cosine)) return 0.0;
  // Opposed vectors count as 0, and a result rounded to just over 1 is cut back. NaN had to be
  // caught above, since clamp would let it through.
  return std::clamp(static_cast<double>(cosine), 0.0, 1.0);
}

float squared_length(const std::vector<float>& v) { return sums(v.data(), v.data(), v.size()).aa; }

}  // namespace

double similarity(const std::vector<float>& a, const std::vector<float>& b) {
  return similarity_to(a, b, squared_length(b));
}

// Names the active templates that cannot be compared with this embedding. One that differs in both
// version and size is listed once, for its version. `match` skips the first kind and scores the
// second 0.
std::vector<SkippedTemplate> FaceMatcher::incomparable(const FaceEmbedding& embedding) const {
  std::vector<SkippedTemplate> out;
  for (const auto& t : templates_) {
    if (!t.active) continue;
    if (t.embedding.model_version != embedding.model_version) {
      out.push_back({t.face_identity_id, "model_version_mismatch"});
    } else if (t.embedding.vector.size() != embedding.vector.size()) {
      out.push_back({t.face_identity_id, "dimension_mismatch"});
    }
  }
  return out;
}

FaceMatchResult FaceMatcher::match(const FaceEmbedding& embedding) const {
  struct Scored {
    double confidence;
    const FaceIdentityTemplate* of;
  };
  // Computed once here, as it is the same for every template.
  const float probe_aa = squared_length(embedding.vector);
  std::vector<Scored> scored;
  scored.reserve(templates_.size());
  // The keys are views of the ids held by the templates, so no id is copied; like the pointers in
  // `scored`, they need the templates to stay unchanged during the call.
  std::unordered_map<std::string_view, double> thresholds;
  thresholds.reserve(templates_.size());
  for (const auto& t : templates_) {
    if (!t.active || t.embedding.model_version != embedding.model_version) continue;
    scored.push_back({similarity_to(t.embedding.vector, embedding.vector, probe_aa), &t});
    // The last eligible template of an identity sets its threshold.
    thresholds[t.face_identity_id] = t.match_threshold.value_or(threshold_);
  }
  // Only the plausible candidates need their order (best first, ties in template order); of the
  // rest only the nearest counts.
  std::vector<Scored> plausible_scored;
  const Scored* nearest = nullptr;
  // A second pass is needed because a later template can still change its identity's threshold
  // during the first.
  for (const auto& s : scored) {
    // The strict comparison keeps the earlier template on a tie. The pointer stays valid because
    // `scored` no longer grows.
    if (!nearest || s.confidence > nearest->confidence) nearest = &s;
    // Each score is held against its own identity's threshold, so the nearest need not be
    // plausible: 0.85 fails a threshold of 0.9 while another identity's 0.82 passes one of 0.8.
    if (s.confidence >= thresholds[s.of->face_identity_id] - kFloatSlack) plausible_scored.push_back(s);
  }
  std::stable_sort(plausible_scored.begin(), plausible_scored.end(),
                   [](const Scored& a, const Scored& b) { return a.confidence > b.confidence; });
  auto candidate = [](const Scored& s) { return FaceMatchCandidate{s.of->face_identity_id, s.confidence}; };
  std::vector<FaceMatchCandidate> plausible;
  plausible.reserve(plausible_scored.size());
  for (const auto& s : plausible_scored) plausible.push_back(candidate(s));

  FaceMatchResult result;
  if (plausible.empty()) {
    result.status = MatchStatus::Unknown;
    result.reason = "below_threshold";
    // With no eligible template there is no nearest, and both fields stay unset.
    if (nearest) {
      result.nearest_candidate = candidate(*nearest);
      result.match_threshold = thresholds[nearest->of->face_identity_id];
    }
    return result;
  }
  const FaceMatchCandidate& best = plausible.front();
  // Skips further templates of the best identity, so a person with several templates does not
  // compete with themselves. The list is sorted, so the first other identity is the strongest.
  // With a margin of 0.04, A 0.93, A 0.92 and B 0.90 compare A with B: 0.03 apart, hence
  // ambiguous.
  auto competitor = std::find_if(plausible.begin() + 1, plausible.end(), [&](const FaceMatchCandidate& c) {
    return c.face_identity_id != best.face_identity_id;
  });
  result.nearest_candidate = best;
  result.match_threshold = thresholds[best.face_identity_id];
  if (competitor != plausible.end() && best.confidence - competitor->confidence < ambiguity_margin_ - kFloatSlack) {
    result.status = MatchStatus::Ambiguous;
    result.reason = "multiple_plausible_matches";
  } else {
    // Only this branch sets `candidate`; an ambiguous result has just its nearest and plausible
    // ones.
    result.status = MatchStatus::Match;
    result.candidate = best;
  }
  // Handed over last, because `best` and `competitor` refer into this list.
  result.plausible_candidates = std::move(plausible);
  return result;
}

Result<FaceMatchingResult> FaceMatchingPipeline::process(const Frame& frame) {
  auto embedded = embedding_.process(frame);
  if (!embedded) return common::fail(embedded.error());
  FaceMatchingResult result;
  // Matches are added in embedding order, so both lists share their index. This must run before
  // the embeddings are moved out.
  for (const auto& e : embedded->embeddings) result.matches.push_back(matcher_.match(e));
  result.embeddings = std::move(embedded->embeddings);
  result.detected_count = embedded->detected_count;
  result.accepted_count = embedded->accepted_count;
  result.rejected_faces = std::move(embedded->rejected_faces);
  return result;
}

asio::awaitable<Status> send_face_result(const SendEvent& send, FaceEventState& state,
                                         const std::vector<FaceMatchResult>& matches, std::size_t face_count,
                                         double now, double margin) {
  OrderedJson candidates = OrderedJson::array();
  // Holds the ids but not the confidences, which may vary from frame to frame: two matched faces
  // give "identified:a,b" whatever their scores.
  std::string signature = "identified:";
  std::optional<std::string> first_id;
  for (const auto& m : matches) {
    if (m.status != MatchStatus::Match || !m.candidate) continue;
    candidates.push_back(
        OrderedJson{{"faceIdentityId", m.candidate->face_identity_id}, {"confidence", m.candidate->confidence}});
    // `first_id` also tells whether a comma is due: it is empty only for the first match.
    if (first_id) signature += ",";
    else first_id = m.candidate->face_identity_id;
    signature += m.candidate->face_identity_id;
  }
  if (!candidates.empty()) {
    if (!state.should_send(signature, now)) co_return Status{};
    // Only the first matched identity is remembered; the near-threshold test below compares with
    // it in later cycles.
    state.remember_identity(*first_id);
    OrderedJson payload{{"candidates", std::move(candidates)}};
    co_return co_await send(std::string(event::face_identified), std::move(payload));
  }
  // Returning here also keeps an empty frame from being reported as an unknown face.
  if (face_count == 0) {
    state.clear();
    co_return Status{};
  }
  if (!matches.empty()) {
    const auto& first = matches.front();
    // The person identified last, only just below the threshold: no unknown face yet.
    if (first.nearest_candidate && first.match_threshold &&
        first.nearest_candidate->face_identity_id == state.last_identified_id() &&
        *first.match_threshold - first.nearest_candidate->confidence <= margin + kFloatSlack) {
      co_return Status{};
    }
  }
  // Ambiguous faces and faces without any match result end here as well. The count is in the
  // signature, so a second face makes a new one.
  if (!state.should_send(fmt::format("unknown:{}", face_count), now)) co_return Status{};
  OrderedJson payload{{"faceCount", face_count}};
  co_return co_await send(std::string(event::face_unknown), std::move(payload));
}

void log_face_result(FaceEventState& state, const std::vector<FaceMatchResult>& matches, std::size_t detected,
                     std::size_t accepted, double now) {
  if (detected == 0) {
    state.clear();
    return;
  }
  if (accepted == 0) {
    // Faces were found but none passed the gate, so there is no match to describe; the signature
    // changes with the number of faces.
    if (state.should_send(fmt::format("quality_rejected:{}", detected), now)) {
      log_info("face recognition quality rejected",
               OrderedJson{{"detectedFaces", detected}, {"acceptedFaces", accepted}});
    }
    return;
  }
  if (matches.empty()) return;
  const auto& first = matches.front();
  // Picks the identity to show: the match, else the nearest, else the first plausible one. An
  // ambiguous result has no match and so shows its nearest.
  std::optional<FaceMatchCandidate> shown = first.candidate           ? first.candidate
                                            : first.nearest_candidate ? first.nearest_candidate
                                            : first.plausible_candidates.empty()
                                                ? std::nullopt
                                                : std::optional(first.plausible_candidates.front());
  std::string status(match_status_text(first.status));
  // The confidence is left out on purpose of the comparison: it would make nearly every frame a
  // new line. A typical signature is "UNKNOWN|below_threshold|id|1".
  std::string signature = fmt::format("{}|{}|{}|{}", status, first.reason.value_or(""),
                                      shown ? shown->face_identity_id : std::string(), accepted);
  if (!state.should_send(signature, now)) return;
  OrderedJson fields = OrderedJson::object();
  fields["status"] = status;
  fields["reason"] = first.reason ? OrderedJson(*first.reason) : OrderedJson(nullptr);
  fields["detectedFaces"] = detected;
  fields["acceptedFaces"] = accepted;
  // Absent values are written as null, so each of these lines carries the same fields.
  fields["faceIdentityId"] = shown ? OrderedJson(shown->face_identity_id) : OrderedJson(nullptr);
  fields["confidence"] = shown ? OrderedJson(round_to(shown->confidence, 4)) : OrderedJson(nullptr);
  fields["threshold"] = first.match_threshold ? OrderedJson(round_to(*first.match_threshold, 4)) : OrderedJson(nullptr);
  log_info("face recognition result", fields);
}

}  // namespace pellora::vision
