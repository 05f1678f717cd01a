// Matching face embeddings against the core's templates, the identification events and log lines,
// damped by repeat suppression.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "face_embedding.h"
#include "face_records.h"
#include "repeat_suppression.h"
#include "send_event.h"

namespace pellora::vision {

struct FaceMatchCandidate {
  std::string face_identity_id;
  double confidence = 0;
  bool operator==(const FaceMatchCandidate&) const = default;
};

enum class MatchStatus { Match, Unknown, Ambiguous };
std::string_view match_status_text(MatchStatus status);

struct FaceMatchResult {
  MatchStatus status = MatchStatus::Unknown;
  std::optional<FaceMatchCandidate> candidate;
  std::vector<FaceMatchCandidate> plausible_candidates;
  std::optional<std::string> reason;
  std::optional<FaceMatchCandidate> nearest_candidate;
  std::optional<double> match_threshold;
};

// Cosine similarity in 32-bit floats, limited to 0..1; 0 when the lengths differ or a vector is zero.
double similarity(const std::vector<float>& a, const std::vector<float>& b);

// A template that cannot be compared with an embedding (another model version or length).
struct SkippedTemplate {
  std::string face_identity_id;
  std::string reason;  // "model_version_mismatch" or "dimension_mismatch"
};

class FaceMatcher {
 public:
  FaceMatcher(const std::vector<FaceIdentityTemplate>& templates, double threshold = kDefaultFaceMatchThreshold,
              double ambiguity_margin = 0.04)
      : templates_(templates), threshold_(threshold), ambiguity_margin_(ambiguity_margin) {}
  FaceMatchResult match(const FaceEmbedding& embedding) const;
  // The active templates that `embedding` cannot be compared with, and why.
  std::vector<SkippedTemplate> incomparable(const FaceEmbedding& embedding) const;

 private:
  const std::vector<FaceIdentityTemplate>& templates_;
  double threshold_;
  double ambiguity_margin_;
};

struct FaceMatchingResult {
  std::vector<FaceMatchResult> matches;
  std::vector<FaceEmbedding> embeddings;
  std::size_t detected_count = 0;
  std::size_t accepted_count = 0;
  std::vector<FaceQualityResult> rejected_faces;
};

class FaceMatchingPipeline {
 public:
  FaceMatchingPipeline(FaceEmbeddingPipeline& embedding, const FaceMatcher& matcher)
      : embedding_(embedding), matcher_(matcher) {}
  Result<FaceMatchingResult> process(const Frame& frame);

 private:
  FaceEmbeddingPipeline& embedding_;
  const FaceMatcher& matcher_;
};

// Sends at most one of "vision.face.identified" and "vision.face.unknown" for a cycle's matches.
asio::awaitable<Status> send_face_result(const SendEvent& send, FaceEventState& state,
                                         const std::vector<FaceMatchResult>& matches, std::size_t face_count,
                                         double now, double margin);

// Writes at most one face recognition log line for a cycle.
void log_face_result(FaceEventState& state, const std::vector<FaceMatchResult>& matches, std::size_t detected,
                     std::size_t accepted, double now);

}  // namespace pellora::vision
