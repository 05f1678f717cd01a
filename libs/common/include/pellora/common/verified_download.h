// Checks around downloaded files: plain file names for download targets, and the digest comparison
// rule (the download itself, with its allowlist test, is in model_download.h).
#pragma once

#include <string_view>

namespace pellora::common {

// True for a name that is one plain file name: not empty, not "." or "..", and free of "/", "\",
// ":" and NUL.
bool is_plain_file_name(std::string_view name);

// The expected digest text, trimmed at both ends, equals the computed hex digest ignoring ASCII case.
bool sha256_matches(std::string_view expected, std::string_view actual_hex);

}  // namespace pellora::common
