// Downloads of model files from configured addresses: the allowlist test, and a download that is
// checked against its SHA-256 digest before it replaces anything in place.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "pellora/common/error.h"
#include "pellora/common/http_client.h"

namespace pellora::common {

// How an empty allowlist entry counts: it begins every address, or it is ignored.
enum class EmptyAllowlistEntry { MatchesEverything, Ignored };

// True when `entry` begins `url` byte for byte (case included, nothing trimmed) and ends at a boundary
// of the address: the entry is the whole address, the entry ends with "/", "?" or "#", or the address
// goes on with one of those. So "https://host" allows "https://host/x" but not "https://host.evil/x"
// or "https://host:81/x", and "https://host/models" does not allow "https://host/models2/x".
bool url_prefix_at_boundary(std::string_view url, std::string_view entry);

// True when `url` is not blank and some entry of `allowlist` begins it at a boundary. An empty
// allowlist allows nothing; an empty entry counts as `empty_entry` says.
bool url_is_allowlisted(std::string_view url, std::span<const std::string> allowlist, EmptyAllowlistEntry empty_entry);

// How a digest mismatch is reported.
enum class MismatchText {
  Short,     // "sha256 mismatch"
  Detailed,  // "sha256 mismatch for {path}: expected {expected as given}, got {actual}"
};

// Compares the file's SHA-256 digest with `expected` (trimmed, ASCII case ignored, same length).
// Io error when the file cannot be read; a Message error on a mismatch.
Status verify_file_sha256(const std::filesystem::path& file, std::string_view expected,
                          MismatchText text = MismatchText::Short);

struct VerifiedDownload {
  std::string url;
  std::filesystem::path target;
  // Expected digest as hexadecimal text; blank means the download is not checked.
  std::string sha256;
  // Where the body is first written; empty means the target with its extension replaced by "download".
  std::filesystem::path temp_file;
  HttpOptions http;
  MismatchText mismatch_text = MismatchText::Short;
  // Named in a mismatch message instead of the temporary file (empty: the target).
  std::filesystem::path reported_path;
  // Called once the body is on disk, before its digest is computed (only when one is expected).
  std::function<void()> before_verify;
};

// The temporary file used when none is given: "<stem>.download" beside the target, or
// "<name>.part.download" when the target itself already has the extension "download".
std::filesystem::path default_download_temp(const std::filesystem::path& target);

// Creates the target's folder, streams the body into the temporary file, checks its digest and only
// then renames it over the target. On any failure the temporary file is removed and an existing
// target keeps its old content. Errors: the HTTP client's, Io, or the mismatch text.
Status download_verified(const VerifiedDownload& download);

}  // namespace pellora::common
