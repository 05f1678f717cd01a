/*
 * Downloads a file to a temporary path, checks its SHA-256 and renames it onto the target, so the
 * target name receives only a finished download. TempFileGuard removes the temporary file on every
 * failure after it is set up. Separate helpers verify an existing file and decide whether an
 * address falls under an allowlist entry.
 */
#include "pellora/common/model_download.h"

#include <cstdio>
#include <system_error>

#include "pellora/common/sha256.h"
#include "pellora/common/utf8.h"
#include "pellora/common/verified_download.h"

namespace pellora::common {
namespace fs = std::filesystem;

namespace {

bool is_boundary(char c) { return c == '/' || c == '?' || c == '#'; }

Error path_error(const fs::path& path, const std::error_code& ec) {
  return Error::io(fmt::format("{}: {}", path.string(), Error::from_error_code(ec).text));
}

// Removes the temporary file unless released; a download that fails leaves nothing half-written.
class TempFileGuard {
 public:
  explicit TempFileGuard(fs::path path) : path_(std::move(path)) {}
  ~TempFileGuard() {
    if (armed_) {
      std::error_code ec;
      // The error_code overload keeps a failed removal from throwing out of the destructor.
      fs::remove(path_, ec);
    }
  }
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;
  void release() { armed_ = false; }

 private:
  fs::path path_;
  bool armed_ = true;
};

// Digest of `file` against `expected`; a detailed mismatch message names `named`.
Status check_digest(const fs::path& file, const fs::path& named, std::string_view expected, MismatchText text) {
  auto actual = sha256_file_hex(file);
  if (!actual) return fail(actual.error());
  if (sha256_matches(expected, *actual)) return {};
  if (text == MismatchText::Short) return fail(Error::message("sha256 mismatch"));
  return fail(
      Error::message(fmt::format("sha256 mismatch for {}: expected {}, got {}", named.string(), expected, *actual)));
}

}  // namespace

bool url_prefix_at_boundary(std::string_view url, std::string_view entry) {
  if (!url.starts_with(entry)) return false;
  if (url.size() == entry.size()) return true;
  if (!entry.empty() && is_boundary(entry.back())) return true;
  return is_boundary(url[entry.size()]);
}

bool url_is_allowlisted(std::string_view url, std::span<const std::string> allowlist, EmptyAllowlistEntry empty_entry) {
  // Refused before any entry is looked at, so even MatchesEverything does not admit a blank
  // address.
  if (!is_valid_utf8(url) || is_blank(url)) return false;
  for (const auto& entry : allowlist) {
    if (entry.empty()) {
      if (empty_entry == EmptyAllowlistEntry::MatchesEverything) return true;
      continue;
    }
    if (url_prefix_at_boundary(url, entry)) return true;
  }
  return false;
}

Status verify_file_sha256(const fs::path& file, std::string_view expected, MismatchText text) {
  return check_digest(file, file, expected, text);
}

fs::path default_download_temp(const fs::path& target) {
  fs::path temp = target;
  temp.replace_extension("download");
  // A target already ending in .download would be its own temporary file; model.download therefore
  // gets model.download.part.download, while model.bin gets model.download.
  if (temp == target) temp = fs::path(target.string() + ".part.download");
  return temp;
}

Status download_verified(const VerifiedDownload& download) {
  const fs::path temp = download.temp_file.empty() ? default_download_temp(download.target) : download.temp_file;
  if (temp == download.target) return fail(Error::message("download target and temporary file are the same"));
  std::error_code ec;
  if (fs::path dir = download.target.parent_path(); !dir.empty()) {
    fs::create_directories(dir, ec);
    if (ec) return fail(path_error(dir, ec));
  }
  TempFileGuard guard(temp);
  if (auto r = http_download(download.url, temp, download.http); !r) return fail(r.error());
  // A blank digest skips verification. One that is not valid UTF-8 does not count as blank and is
  // still compared.
  if (!is_valid_utf8(download.sha256) || !is_blank(download.sha256)) {
    const fs::path& named = download.reported_path.empty() ? download.target : download.reported_path;
    if (download.before_verify) download.before_verify();
    if (auto s = check_digest(temp, named, download.sha256, download.mismatch_text); !s) return s;
  }
  // A rename cannot cross file systems, so a caller's own temp_file must share one with the
  // target.
  fs::rename(temp, download.target, ec);
  if (ec) return fail(path_error(download.target, ec));
  guard.release();
  return {};
}

}  // namespace pellora::common
