// Safe unpacking of ZIP archives into a folder: every entry stays inside the folder, links are
// never followed or created, damaged entries fail, and no file is left half-written under its name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "pellora/common/error.h"

namespace pellora::common {

// The text of the error for an entry name that would leave the target folder.
inline constexpr std::string_view kZipEntryEscapes = "zip entry escapes target";

// An entry name as a path relative to the target folder. "/" and "\" both separate parts; empty
// and "." parts are dropped and ".." takes back the part before it, so "a\..\b" gives "b". Fails
// with a Message error `kZipEntryEscapes` for a NUL character, a root ("/x", "\x", "\\server"), a
// drive ("C:x") or a ".." that climbs above the top. The result may be empty (the target itself).
Result<std::filesystem::path> zip_entry_relative_path(std::string_view name);

// What one archive may ask of the machine. Set by the caller, who knows what it unpacks.
struct ZipLimits {
  // The most all files together may unpack to (the sizes the directory declares; no decoder writes
  // more than its entry declares).
  std::uint64_t max_total_bytes = std::uint64_t{4} << 30;
  // The largest LZMA or XZ (LZMA2) dictionary an entry may ask for (the decoder allocates it whole). 64 MiB covers
  // every preset of the usual tools. The XZ decoder holds every block it meets to it, also one that the
  // check before unpacking could not find.
  std::uint64_t max_lzma_dictionary_bytes = std::uint64_t{64} << 20;
};

// Unpacks every entry of `archive` into `target` (created with its parents when missing), in the
// archive's directory order. Methods: stored, deflate, Deflate64, bzip2, LZMA, XZ, zstd and PPMd.
// Folders (names ending in "/" or "\") are created. Each file is written to a temporary name in its
// folder, checked against the size and CRC-32 of the directory, and only then renamed over its
// final name (an existing file there is replaced). Symbolic-link entries and encrypted entries are
// refused; a link already inside `target` on an entry's way is never followed.
// Before anything is written the archive is refused (Message) when two entries' local headers or
// data overlap (one stored stream unpacked many times over), when its files together unpack to more
// than `limits.max_total_bytes`, or when an LZMA or XZ entry asks for a dictionary above the limit.
// Errors: Message with the archive reader's text for a damaged archive or entry, `kZipEntryEscapes`
// for a name that leaves the target (also through an existing link), Io for file-system failures.
// Entries written before a failure stay; the failing entry leaves nothing. Times are not restored;
// of the permissions only "executable" is (as 0755, for entries made on Unix); files are not forced
// to disk.
Status extract_zip_safe(const std::filesystem::path& archive, const std::filesystem::path& target,
                        const ZipLimits& limits = {});

}  // namespace pellora::common
