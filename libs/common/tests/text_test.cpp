/*
 * Pins the exact results of the small text, digest, UUID and time helpers, with literal inputs and
 * expected outputs. The tests call the helpers directly and share no state, so they can run in any
 * order. Characters outside ASCII are written as hex byte escapes, which keeps the expectations
 * independent of the source file's encoding.
 */
#include <gtest/gtest.h>

#include "pellora/common/sha256.h"
#include "pellora/common/time_format.h"
#include "pellora/common/utf8.h"
#include "pellora/common/uuid.h"

using namespace pellora::common;

TEST(Utf8, TrimAndSplitOnUnicodeWhiteSpace) {
  // The literal is split after \xA0 because a hex escape takes in every hex digit that follows,
  // and a, b and c are hex digits.
  EXPECT_EQ(trim_unicode_ws(" \t\xC2\xA0"
                            "abc\r\n\xE2\x80\xA8"),
            "abc");                                      // NBSP, LINE SEPARATOR
  EXPECT_EQ(trim_unicode_ws("\xC2\x85x y\x0B"), "x y");  // NEL, vertical tab
  EXPECT_EQ(trim_unicode_ws("   "), "");
  EXPECT_EQ(trim_unicode_ws("\xC3\xA4"), "\xC3\xA4");  // a-umlaut is no white space
  auto parts = split_unicode_ws("  a\xE3\x80\x80"
                                "bb \t c ");
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0], "a");
  EXPECT_EQ(parts[1], "bb");
  EXPECT_EQ(parts[2], "c");
}

TEST(Utf8, ValidationAndLossyDecoding) {
  EXPECT_TRUE(is_valid_utf8("gr\xC3\xBC\xC3\x9F"));
  // In order: a lead byte without its continuation, an overlong NUL, the surrogate U+D800, a code
  // point above U+10FFFF, and a byte UTF-8 never uses.
  for (const char* bad : {"\xC3", "\xC0\x80", "\xED\xA0\x80", "\xF5\x80\x80\x80", "\xFF"}) {
    EXPECT_FALSE(is_valid_utf8(bad)) << bad;
  }
  EXPECT_EQ(utf8_lossy("a\xFF"
                       "b"),
            "a\xEF\xBF\xBD"
            "b");
}

TEST(Utf8, FullLowerCase) {
  EXPECT_EQ(utf8_to_lower("C:\\Pellora\\\xC3\x84RGER"), "c:\\pellora\\\xC3\xA4rger");
  // U+0130 becomes two code points, i and U+0307, so two bytes grow to three.
  EXPECT_EQ(utf8_to_lower("\xC4\xB0"), "i\xCC\x87");
}

TEST(Sha256, KnownDigests) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Uuid, Version4Form) {
  auto a = new_uuid_v4_string();
  ASSERT_EQ(a.size(), 36u);
  EXPECT_EQ(a[14], '4');
  // Position 19 holds the variant, whose top bits 10 leave only 8, 9, a or b.
  EXPECT_NE(std::string("89ab").find(a[19]), std::string::npos);
  for (char c : a) EXPECT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
  EXPECT_NE(a, new_uuid_v4_string());
}

TEST(TimeFormat, FractionLengthFollowsPrecision) {
  using namespace std::chrono;
  WallTime base = sys_days{2026y / March / 1} + 7h + 5min + 9s;
  struct Case {
    nanoseconds extra;
    const char* z;
  } cases[] = {
      {0ns, "2026-03-01T07:05:09Z"},
      {120ms, "2026-03-01T07:05:09.120Z"},
      {123456us, "2026-03-01T07:05:09.123456Z"},
      {123456700ns, "2026-03-01T07:05:09.123456700Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_rfc3339(base + c.extra, UtcSuffix::Z), c.z);
  EXPECT_EQ(format_rfc3339(base + 1ms, UtcSuffix::PlusZero), "2026-03-01T07:05:09.001+00:00");
}
