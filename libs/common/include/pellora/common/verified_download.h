// Downloads from allowlisted addresses that land under their final name only after their SHA-256
// digest has been checked. Shared by the supervisor's start-up provisioning and the kiosk shell.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pellora/common/error.h"

namespace pellora::common {

// What an allowlist entry that is empty (AllowsAll: the empty text only) or blank (Ignored: blank
// after trimming) means.
enum class BlankAllowlistEntry { Ignored, AllowsAll };

// True when `url` begins with an allowlist entry, byte for byte (case included, nothing trimmed),
// and the match ends at a boundary: the entry ends with "/", or the address ends right there or
// goes on with "/", "?" or "#". So "https://host" admits "https://host/x" but not
// "https://host.evil/x", "https://host:8443/x" or "https://host@evil/x".
bool url_allowlisted(std::string_view url, std::span<const std::string> allowlist, BlankAllowlistEntry blank);

// True for a name that is one plain file name: not empty, not "." or "..", and free of "/", "\",
// ":" and NUL.
bool is_plain_file_name(std::string_view name);

// The expected digest text, trimmed at both ends, equals the computed hex digest ignoring ASCII case.
bool sha256_matches(std::string_view expected, std::string_view actual_hex);

// The temporary file of a download: the target with its extension replaced by "download"
// ("a.task" -> "a.download"); when that is the target itself, ".download" is appended instead.
std::filesystem::path download_temp_path(const std::filesystem::path& target);

struct VerifiedDownload {
  std::string url;
  std::filesystem::path target;
  std::filesystem::path temp;          // empty: download_temp_path(target)
  std::string expected_sha256;         // blank: no digest check
  std::vector<std::string> allowlist;  // the address and every redirect hop must match it
  BlankAllowlistEntry blank_entries = BlankAllowlistEntry::Ignored;
  std::string user_agent = "pellora";
  // Called once the bytes are on disk, before the digest is computed (only when one is expected).
  std::function<void()> before_verify;
  // The error for a digest mismatch; by default the Message "sha256 mismatch".
  std::function<Error(const std::filesystem::path& target, std::string_view expected,
                      std::string_view actual)>
      mismatch_error;
};

// Creates the target's folder, downloads `url` into the temporary file (30 s waits, proxies from
// the environment), forces it to disk, checks its digest and only then renames it over the target.
// On any failure the temporary file is removed and the target is left as it was. Errors: Message
// when the address or a redirect hop is not allowlisted ("... is not allowlisted") or the digest
// differs; Http for transport faults and statuses 400-599; Io for the file system.
Status download_verified(const VerifiedDownload& request);

}  // namespace pellora::common
