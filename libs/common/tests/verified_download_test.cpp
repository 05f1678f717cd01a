/*
 * Checks which strings pass as a bare file name, and how a written SHA-256 hex digest is compared
 * with a computed one.
 */
#include "pellora/common/verified_download.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "pellora/common/sha256.h"

using namespace pellora::common;

TEST(VerifiedDownload, NamesAndDigests) {
  for (const char* ok : {"gesture_recognizer.task", "buffalo_m.zip", "model", ".hidden", "a b.bin"}) {
    EXPECT_TRUE(is_plain_file_name(ok)) << ok;
  }
  // The explicit length 3 keeps the embedded NUL, which would otherwise end the string at "a".
  for (const std::string& bad :
       std::vector<std::string>{"", ".", "..", "../x", "a/b", "a\\b", "C:x", std::string("a\0b", 3)}) {
    EXPECT_FALSE(is_plain_file_name(bad)) << bad;
  }

  const std::string digest = sha256_hex("abc");
  std::string upper = digest;
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_TRUE(sha256_matches(digest, digest));
  // Case and surrounding white space are forgiven, the digit count is not.
  EXPECT_TRUE(sha256_matches(" " + upper + " \n", digest));
  EXPECT_FALSE(sha256_matches(digest.substr(1), digest));
  EXPECT_FALSE(sha256_matches(digest + "0", digest));
  EXPECT_FALSE(sha256_matches("", digest));
}
