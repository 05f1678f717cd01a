// UTF-8 helpers: validation, lossy decoding, Unicode white space, lower-casing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pellora::common {

bool is_valid_utf8(std::string_view bytes);

// The text with every invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// True for the code points with the Unicode White_Space property.
bool is_unicode_whitespace(char32_t cp);

// Trims Unicode white space at both ends. The input must be valid UTF-8.
std::string_view trim_unicode_ws(std::string_view text);

// Splits on runs of Unicode white space; no empty parts. The input must be valid UTF-8.
std::vector<std::string_view> split_unicode_ws(std::string_view text);

// True when the text is empty or consists of Unicode white space only.
bool is_blank(std::string_view text);

// Full Unicode lower-case mapping (valid UTF-8 in, valid UTF-8 out).
std::string utf8_to_lower(std::string_view text);

// ASCII-only lower-casing; other bytes unchanged.
std::string ascii_lower(std::string_view text);

}  // namespace pellora::common
