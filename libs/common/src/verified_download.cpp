#include "pellora/common/verified_download.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "pellora/common/http_client.h"
#include "pellora/common/sha256.h"
#include "pellora/common/unique_fd.h"
#include "pellora/common/utf8.h"

namespace pellora::common {
namespace fs = std::filesystem;
namespace {

bool entry_admits(std::string_view url, std::string_view entry) {
  if (!url.starts_with(entry)) return false;
  if (entry.ends_with('/') || url.size() == entry.size()) return true;
  const char next = url[entry.size()];
  return next == '/' || next == '?' || next == '#';
}

bool ascii_equal_ignore_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Removes the temporary file unless it was renamed into place.
class TempGuard {
 public:
  explicit TempGuard(fs::path path) : path_(std::move(path)) {}
  TempGuard(const TempGuard&) = delete;
  TempGuard& operator=(const TempGuard&) = delete;
  ~TempGuard() {
    if (armed_) {
      std::error_code ec;
      fs::remove(path_, ec);
    }
  }
  void release() { armed_ = false; }

 private:
  fs::path path_;
  bool armed_ = true;
};

Error io_error(const fs::path& path, const std::error_code& ec) {
  return Error::io(fmt::format("{}: {}", path.string(), ec.message()));
}

}  // namespace

bool url_allowlisted(std::string_view url, std::span<const std::string> allowlist,
                     BlankAllowlistEntry blank) {
  for (const auto& entry : allowlist) {
    if (blank == BlankAllowlistEntry::AllowsAll && entry.empty()) return true;
    if (blank == BlankAllowlistEntry::Ignored && is_blank(entry)) continue;
    if (entry.empty()) continue;
    if (entry_admits(url, entry)) return true;
  }
  return false;
}

bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

bool sha256_matches(std::string_view expected, std::string_view actual_hex) {
  const std::string_view trimmed = is_valid_utf8(expected) ? trim_unicode_ws(expected) : expected;
  return ascii_equal_ignore_case(trimmed, actual_hex);
}

fs::path download_temp_path(const fs::path& target) {
  fs::path temp = target;
  temp.replace_extension("download");
  if (temp == target) temp += ".download";
  return temp;
}

Status download_verified(const VerifiedDownload& request) {
  if (!url_allowlisted(request.url, request.allowlist, request.blank_entries)) {
    return fail(Error::message(fmt::format("{} is not allowlisted", request.url)));
  }
  const fs::path temp = request.temp.empty() ? download_temp_path(request.target) : request.temp;
  if (temp == request.target)
    return fail(Error::message("the temporary download file must differ from the target"));
  const fs::path folder = request.target.parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return fail(io_error(folder, ec));
  }

  HttpOptions options;
  options.user_agent = request.user_agent;
  options.check_redirect = [&request](std::string_view hop) -> Status {
    if (url_allowlisted(hop, request.allowlist, request.blank_entries)) return {};
    return fail(Error::message(fmt::format("redirect to {} is not allowlisted", hop)));
  };
  TempGuard guard(temp);
  // http_download writes the temporary file and forces it to disk.
  if (auto r = http_download(request.url, temp, options); !r) return fail(r.error());

  if (!is_blank(request.expected_sha256) || !is_valid_utf8(request.expected_sha256)) {
    if (request.before_verify) request.before_verify();
    auto actual = sha256_file_hex(temp);
    if (!actual) return fail(actual.error());
    if (!sha256_matches(request.expected_sha256, *actual)) {
      if (request.mismatch_error)
        return fail(request.mismatch_error(request.target, request.expected_sha256, *actual));
      return fail(Error::message("sha256 mismatch"));
    }
  }

  std::error_code ec;
  fs::rename(temp, request.target, ec);
  if (ec) return fail(io_error(request.target, ec));
  guard.release();
  UniqueFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) ::fsync(dir.get());  // best effort: the rename itself has happened
  return {};
}

}  // namespace pellora::common
