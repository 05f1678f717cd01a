/*
 * Tests whether a name can stand as a single path component and whether two hex digests agree,
 * ignoring letter case and any white space around the expected one.
 */
#include "pellora/common/verified_download.h"

#include "pellora/common/utf8.h"

namespace pellora::common {

bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The explicit length 4 keeps the NUL in the set; without it the literal would end before that
  // byte.
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

bool sha256_matches(std::string_view expected, std::string_view actual_hex) {
  const std::string_view trimmed = is_valid_utf8(expected) ? trim_unicode_ws(expected) : expected;
  if (trimmed.size() != actual_hex.size()) return false;
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(trimmed[i]) != lower(actual_hex[i])) return false;
  }
  return true;
}

}  // namespace pellora::common
