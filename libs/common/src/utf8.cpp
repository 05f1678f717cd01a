/*
 * Validates, repairs, trims, splits and lower-cases UTF-8 text. The Unicode functions share one
 * strict decoder that returns length 0 for malformed input, and each caller picks its own answer
 * to that: fail, put U+FFFD in its place, or treat the byte as not being white space. Forward
 * scans move on by the decoded length, or by one byte after an error, so they can't stall. Trimmed
 * and split results are views into the caller's text, which must outlive them.
 */
#include "pellora/common/utf8.h"

#include <locale.h>
#include <wctype.h>

namespace pellora::common {
namespace {

// Decodes one code point at `i`. Returns the length consumed, or 0 for an invalid sequence.
std::size_t decode(std::string_view s, std::size_t i, char32_t& cp) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  std::size_t len;
  char32_t min;
  // Lead bytes 0xC0 and 0xC1 could only start overlong forms, and those above 0xF4 would pass
  // U+10FFFF, so they end in the 0 branch, as do stray continuation bytes.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2, cp = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3, cp = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    unsigned char cc = b(i + k);
    if ((cc & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC takes cp from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (cc & 0x3F);
  }
  // The lead byte alone can't rule out every overlong form: E0 80 80 gets here as 0, below its min
  // of 0x800. Surrogates are refused too.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

void encode(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Length of the white-space code point at `i`, or 0 when there is none.
std::size_t ws_at(std::string_view s, std::size_t i) {
  char32_t cp;
  std::size_t n = decode(s, i, cp);
  return n != 0 && is_unicode_whitespace(cp) ? n : 0;
}

// Start of the code point that ends right before `end`.
std::size_t prev_start(std::string_view s, std::size_t end) {
  // Needs end above 0. The walk back covers at most four bytes, the longest sequence, so a long
  // run of continuation bytes isn't scanned.
  std::size_t i = end - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80 && end - i < 4) --i;
  return i;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  char32_t cp;
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t n = decode(bytes, i, cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  char32_t cp;
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t n = decode(bytes, i, cp);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // Skipping a single byte keeps valid text that follows a broken sequence; a cut-off E2 82
      // therefore yields two replacement characters.
      ++i;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

bool is_unicode_whitespace(char32_t cp) {
  switch (cp) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    default: return cp >= 0x2000 && cp <= 0x200A;
  }
}

std::string_view trim_unicode_ws(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t n = ws_at(text, begin);
    if (n == 0) break;
    begin += n;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = prev_start(text, end);
    // The code point must finish exactly at end. For a space followed by a stray 0x80, start is
    // the space but its length is 1, not 2, so trimming stops and the bad byte stays.
    if (ws_at(text, start) != end - start) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_unicode_ws(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t i = 0, start = std::string_view::npos;
  while (i < text.size()) {
    std::size_t n = ws_at(text, i);
    if (n != 0) {
      // start is npos between words, so leading and repeated white space gives no empty parts.
      if (start != std::string_view::npos) parts.push_back(text.substr(start, i - start));
      start = std::string_view::npos;
      i += n;
    } else {
      if (start == std::string_view::npos) start = i;
      char32_t cp;
      std::size_t len = decode(text, i, cp);
      // A byte that can't be decoded counts as part of the word and is kept as it is.
      i += len == 0 ? 1 : len;
    }
  }
  if (start != std::string_view::npos) parts.push_back(text.substr(start));
  return parts;
}

bool is_blank(std::string_view text) { return trim_unicode_ws(text).empty(); }

std::string utf8_to_lower(std::string_view text) {
  static const locale_t utf8_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  std::string out;
  out.reserve(text.size());
  char32_t cp;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = decode(text, i, cp);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    i += n;
    if (cp == 0x130) {  // capital I with dot above lower-cases to two code points
      encode(U'i', out);
      encode(0x307, out);
      continue;
    }
    char32_t lower = cp;
    // ASCII is converted by hand, so it works even if the locale couldn't be created; other code
    // points then stay unchanged, apart from U+0130 above.
    if (cp < 0x80) {
      if (cp >= 'A' && cp <= 'Z') lower = cp + 32;
    } else if (utf8_locale != nullptr) {
      lower = static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), utf8_locale));
    }
    encode(lower, out);
  }
  return out;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Bytes from 0x80 up are left alone, so multi-byte UTF-8 sequences pass through intact.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

}  // namespace pellora::common
