/*
 * Checks an archive against the digest in its checksum file. Each step hands the first failure on
 * to its caller, so a read error stays distinct from a mismatch.
 */
#include "updater/archive_checksum.h"

#include "pellora/common/atomic_file.h"
#include "pellora/common/sha256.h"
#include "pellora/common/utf8.h"
#include "pellora/common/verified_download.h"

namespace pellora::kiosk::updater {

Status check_sha256(std::string_view digest_hex, std::string_view expected) {
  // The expected text goes first here, the reverse of this function's own parameters.
  if (!common::sha256_matches(expected, digest_hex)) {
    return common::fail(Error::message("sha256 mismatch"));
  }
  return {};
}

Status verify_file_sha256(const fs::path& file, std::string_view expected) {
  auto digest = common::sha256_file_hex(file);
  if (!digest) return common::fail(digest.error());
  return check_sha256(*digest, expected);
}

Result<std::string> read_checksum_word(const fs::path& checksum_file) {
  auto text = common::read_file_utf8(checksum_file);
  if (!text) return common::fail(text.error());
  auto words = common::split_unicode_ws(*text);
  if (words.empty()) return common::fail(Error::message("sha256 file empty"));
  // In the usual "digest  name" line this takes the digest and ignores the file name.
  return std::string(words.front());
}

Status verify_archive_checksum(const fs::path& archive, const fs::path& checksum_file) {
  // Read first, so a missing or empty checksum file fails before the archive is hashed.
  auto word = read_checksum_word(checksum_file);
  if (!word) return common::fail(word.error());
  return verify_file_sha256(archive, *word);
}

}  // namespace pellora::kiosk::updater
