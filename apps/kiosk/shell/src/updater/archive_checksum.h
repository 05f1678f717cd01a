// SHA-256 checks of downloaded files.
#pragma once

#include <string>
#include <string_view>

#include "updater/context.h"

namespace pellora::kiosk::updater {

// Compares a computed digest with an expected text (trimmed, any letter case): "sha256 mismatch".
Status check_sha256(std::string_view digest_hex, std::string_view expected);

// Hashes the file piece by piece (never whole in memory) and compares: the file system's text or "sha256 mismatch".
Status verify_file_sha256(const fs::path& file, std::string_view expected);

// The first white-space separated word of a checksum file: its read error or "sha256 file empty".
Result<std::string> read_checksum_word(const fs::path& checksum_file);

// The archive's digest against the first word of its checksum file.
Status verify_archive_checksum(const fs::path& archive, const fs::path& checksum_file);

}  // namespace pellora::kiosk::updater
