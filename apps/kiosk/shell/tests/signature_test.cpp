/*
 * These tests pin down the checks a release passes before its archive is accepted: strict base64,
 * an Ed25519 signature over the manifest text, the digest the manifest lists for an archive, the
 * separate checksum file, and the names used in paths. Most tests walk a table of inputs and
 * compare the error text, so a case passes only when the intended rule refused it. Keys and
 * signatures are made fresh in each run, while the small-order keys are fixed encodings. The
 * checksum test works on real files in a scratch folder.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "pellora/common/sha256.h"
#include "support/release_fixtures.h"
#include "updater/archive_checksum.h"
#include "updater/base64_strict.h"
#include "updater/manifest_signature.h"
#include "updater/release_manifest.h"
#include "updater/release_names.h"

using namespace pellora::kiosk::updater;
using namespace pellora::kiosk::updater::testing;

namespace {

// Builds a 32-byte Ed25519 point encoding, which is little-endian: the first byte holds y and the
// zero top bit of the last byte selects the even x. The tests use y = 1 for the identity, 2 for a
// value with no point on the curve and 3 for one that has a point.
std::string point_y(unsigned char y) {
  std::string key(32, '\0');
  key[0] = static_cast<char>(y);
  return key;
}

}  // namespace

// "Zh==" differs from "Zg==" only in bits that decoding drops: h is 33, or 100001, and its last
// four bits must be zero. Accepting it would give one byte string several spellings.
TEST(Base64Strict, AcceptsOnlyCanonicalText) {
  struct Case {
    const char* text;
    const char* decoded;  // nullptr: refused
  } cases[] = {
      {"", ""},           {"Zg==", "f"},         {"Zm8=", "fo"},    {"Zm9v", "foo"},   {"+/+/", "\xfb\xff\xbf"},
      {"Zg=", nullptr},   {"Zh==", nullptr},  // stray bits in the last symbol
      {"Zm9=", nullptr},  {"Zg==Zg==", nullptr}, {"Z===", nullptr}, {"=Zg=", nullptr}, {"Zm9v\n", nullptr},
      {" Zm9v", nullptr}, {"Zm-v", nullptr},     {"Zm_v", nullptr}, {"Zg", nullptr},
  };
  for (const auto& c : cases) {
    auto r = decode_base64_strict(c.text);
    if (c.decoded) {
      // The streamed operands are evaluated only when the assertion fails, so error() is not read
      // from a result that holds a value.
      ASSERT_TRUE(r) << c.text << ": " << r.error().text;
      EXPECT_EQ(*r, c.decoded);
    } else {
      EXPECT_FALSE(r) << c.text;
    }
  }
  // The symbol is reported as its decimal byte value, 10 for a line feed, and the offset counts
  // from 0.
  EXPECT_EQ(decode_base64_strict("Zm9v\n").error().text, "invalid base64 symbol 10, offset 4");
}

TEST(ManifestSignature, VerificationRules) {
  const Ed25519Key key = generate_key();
  const std::string manifest = "{\"version\": \"1.0.0\"}\n";
  const std::string sig = key.sign(manifest);
  std::string tampered = manifest;
  // Flipping the lowest bit turns the 'e' of "version" into 'd', so the length stays the same and
  // only the signature can reveal the change.
  tampered[3] ^= 1;
  std::string high_s = sig;
  // S + L (the group order) is the same scalar in non-canonical form: refused.
  static const unsigned char kOrder[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                           0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                                           0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};
  // S is the second half of the signature, stored little-endian, so the addition starts at byte 32
  // and carries upwards. S is below L and 2L is below 2^254, so the sum fits in 32 bytes and no
  // carry is lost at the end.
  unsigned carry = 0;
  for (int i = 0; i < 32; ++i) {
    unsigned sum = static_cast<unsigned char>(high_s[32 + i]) + kOrder[i] + carry;
    high_s[32 + i] = static_cast<char>(sum & 0xFF);
    carry = sum >> 8;
  }
  // Rows with two faults fix the order of the checks. A 31-byte key with a 10-byte signature
  // reports the key length, but the same key with "!!!!" reports base64, so both texts are decoded
  // before either length is looked at. A trailing line break is accepted on the signature and
  // refused on the key.
  struct Case {
    const char* label;
    std::string key;
    std::string message;
    std::string signature;
    const char* error;  // exact text, "*..." for a prefix; nullptr: valid
  } cases[] = {
      {"valid", key.public_base64(), manifest, base64_encode(sig), nullptr},
      {"signature with line break", key.public_base64(), manifest, base64_encode(sig) + "\r\n", nullptr},
      {"key with line break", key.public_base64() + "\n", manifest, base64_encode(sig), "*invalid base64 symbol 10"},
      {"key with blank before", " " + key.public_base64(), manifest, base64_encode(sig), "*invalid base64 symbol 32"},
      {"short key before short signature", base64_encode(key.public_raw.substr(0, 31)), manifest,
       base64_encode(sig.substr(0, 10)), "invalid public key length"},
      {"signature not base64 before lengths", base64_encode(key.public_raw.substr(0, 31)), manifest, "!!!!",
       "*invalid base64 symbol"},
      {"short signature", key.public_base64(), manifest, base64_encode(sig.substr(0, 63)), "invalid signature length"},
      {"one byte changed", key.public_base64(), tampered, base64_encode(sig), "*signature error"},
      {"other key", generate_key().public_base64(), manifest, base64_encode(sig), "*signature error"},
      {"non-canonical S", key.public_base64(), manifest, base64_encode(high_s), "*signature error"},
      {"key off the curve", base64_encode(point_y(2)), manifest, base64_encode(sig),
       "signature error: public key is not a point of the curve"},
      {"key on the curve, wrong signature", base64_encode(point_y(3)), manifest, base64_encode(sig),
       "signature error: verification equation was not satisfied"},
  };
  for (const auto& c : cases) {
    auto s = verify_manifest_signature(c.key, c.message, c.signature);
    if (!c.error) {
      EXPECT_TRUE(s) << c.label << ": " << s.error().text;
      continue;
    }
    // ASSERT rather than EXPECT, because the lines below read error(), which needs a failed
    // result.
    ASSERT_FALSE(s) << c.label;
    if (c.error[0] == '*') {
      // rfind with start position 0 can match only at the beginning, which makes it a prefix test;
      // the + 1 skips the '*' marker.
      EXPECT_EQ(s.error().text.rfind(c.error + 1, 0), 0u) << c.label << ": " << s.error().text;
    } else {
      EXPECT_EQ(s.error().text, c.error) << c.label;
    }
  }
}

TEST(ManifestSignature, KeysOfSmallOrderAreRefused) {
  // Each point of order 1, 2, 4 or 8 with both signs of x, and the encodings of y = p and y = p + 1
  // (the same points as y = 0 and y = 1). Against any of them the signature R = identity, S = 0
  // would hold for every message.
  const char* const kKeys[] = {
      "0000000000000000000000000000000000000000000000000000000000000000",
      "0000000000000000000000000000000000000000000000000000000000000080",
      "0100000000000000000000000000000000000000000000000000000000000000",
      "0100000000000000000000000000000000000000000000000000000000000080",
      "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
      "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
      "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05",
      "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc85",
      "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a",
      "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac03fa",
      "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
      "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
      "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
      "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
  };
  // R is the identity (y = 1) and S is zero, so these 64 bytes are made without any private key.
  const std::string forged = point_y(1) + std::string(32, '\0');
  for (const char* hex : kKeys) {
    std::string key;
    // Two hex digits make one byte, for example "ec" becomes 236, so 64 digits give the 32 key
    // bytes.
    for (int i = 0; i < 64; i += 2) key.push_back(static_cast<char>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    auto s = verify_manifest_signature(base64_encode(key), "any manifest", base64_encode(forged));
    ASSERT_FALSE(s) << hex;
    // The exact text matters: a failure of the verification equation would also refuse the key,
    // but would not show that the order check ran.
    EXPECT_EQ(s.error().text, "signature error: public key is of small order") << hex;
  }
  // An honest key and signature still verify.
  const Ed25519Key honest = generate_key();
  EXPECT_TRUE(
      verify_manifest_signature(honest.public_base64(), "any manifest", base64_encode(honest.sign("any manifest"))));
}

TEST(ReleaseManifest, BindsVersionAndArchiveDigest) {
  const std::string digest(64, 'a');
  // The digest goes in as upper case and is expected back in lower case, so parsing or lookup has
  // to normalise it.
  auto m = parse_release_manifest(manifest_text("1.0.0", "p-windows-x86_64.zip", std::string(64, 'A')));
  ASSERT_TRUE(m) << m.error().text;
  EXPECT_EQ(manifest_digest_for(*m, "1.0.0", "p-windows-x86_64.zip").value(), digest);
  EXPECT_EQ(manifest_digest_for(*m, "1.0.1", "p-windows-x86_64.zip").error().text,
            "release manifest is for version 1.0.0, not 1.0.1");
  EXPECT_EQ(manifest_digest_for(*m, "1.0.0", "q-windows-x86_64.zip").error().text,
            "release manifest does not list q-windows-x86_64.zip");
  // A manifest lacking a required field is refused even if the rest is well formed, and a digest
  // of the wrong length is reported with the name of its file.
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"files": []})", "missing field `version`"},
      {R"({"version": "1"})", "missing field `files`"},
      {R"({"version": "1", "files": [{"name": "a", "sha256": "abc"}]})", "sha256 of a is not 64 hexadecimal digits"},
      {"not json", "at line 1 column"},
  };
  for (const auto& c : cases) {
    auto r = parse_release_manifest(c.text);
    ASSERT_FALSE(r) << c.text;
    // A substring search, since the syntax error is matched only by its position part and not by
    // the parser's whole wording.
    EXPECT_NE(r.error().text.find(c.error), std::string::npos) << r.error().text;
  }
}

TEST(ArchiveChecksum, ChecksumFileRules) {
  ScratchDir dir;
  const fs::path archive = dir.path() / "a.zip";
  write_text(archive, "archive bytes");
  const std::string digest = pellora::common::sha256_hex("archive bytes");
  std::string upper = digest;
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  std::string wrong = digest;
  // Picks a digit that differs from the present one, so the text is still 64 hex digits but can
  // never equal the real digest.
  wrong[10] = wrong[10] == '0' ? '1' : '0';
  // Only the digest itself decides: surrounding white space, letter case and a missing file name
  // do not matter. A digest one digit short counts as a mismatch and has no error of its own,
  // while blank text does.
  struct Case {
    std::string text;
    const char* error;  // nullptr: passes
  } cases[] = {
      {digest, nullptr},
      {upper + "  a.zip\n", nullptr},
      {"\n\t" + digest + "\n", nullptr},
      {"", "sha256 file empty"},
      {" \n ", "sha256 file empty"},
      {wrong + "  a.zip", "sha256 mismatch"},
      {digest.substr(1), "sha256 mismatch"},
  };
  for (const auto& c : cases) {
    write_text(dir.path() / "a.zip.sha256", c.text);
    auto s = verify_archive_checksum(archive, dir.path() / "a.zip.sha256");
    if (c.error) {
      ASSERT_FALSE(s) << c.text;
      EXPECT_EQ(s.error().text, c.error);
    } else {
      EXPECT_TRUE(s) << c.text << ": " << s.error().text;
    }
  }
  EXPECT_FALSE(verify_file_sha256(dir.path() / "missing", digest));
}

TEST(ReleaseNames, PathsStayInTheirFolders) {
  // An asset name must be a single path component, while a version may have several, so "a/b"
  // passes only as a version. Empty, "." and ".." components, absolute paths, backslashes and
  // drive prefixes are refused for both.
  struct Case {
    const char* name;
    bool asset_ok;
    bool version_ok;
  } cases[] = {
      {"1.2.0", true, true},  {"p-windows-x86_64.zip", true, true},
      {"", false, false},     {".", false, false},
      {"..", false, false},   {"a/b", false, true},
      {"../x", false, false}, {"a/../b", false, false},
      {"/etc", false, false}, {"a//b", false, false},
      {"a/", false, false},   {"C:x", false, false},
      {"a\\b", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_asset_file_name(c.name).has_value(), c.asset_ok) << c.name;
    EXPECT_EQ(check_version_path(c.name).has_value(), c.version_ok) << c.name;
  }
  // The explicit length keeps the zero byte in the view; built from the bare literal it would end
  // after "a" and the byte under test would be lost.
  EXPECT_FALSE(check_asset_file_name(std::string_view("a\0b", 3)));
}
