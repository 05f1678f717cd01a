// Unpacking one ZIP entry's data by its compression method.
#pragma once

#include "pellora/common/deflate64.h"
#include "zip_directory.h"

namespace pellora::common::zip {

// Hands the entry's unpacked bytes to `sink` in order. Stored (0), deflate (8) and Deflate64 (9)
// are unpacked here, XZ (95) through liblzma; bzip2 (12), LZMA (14), zstd (93) and PPMd (98) through
// libarchive. Fails with a Message error on damaged data or another method; the caller checks size and
// CRC. The XZ decoder refuses (Message) any block whose dictionary is above `lzma_dictionary_limit`
// (give the limit check_lzma_dictionary checked), found by its own reading whatever the index says.
// Needs `entry.data_offset` (locate_data).
Status decode_entry(int fd, const Entry& entry, const InflateSink& sink, std::uint64_t lzma_dictionary_limit);

// For an LZMA (14) or XZ (95) entry: fails (Message) when the dictionary it asks for (for XZ, the
// largest any of its blocks asks for) is larger than `limit` (the decoder would allocate it whole), or
// when the XZ container's headers, index or footer do not hold together. Other methods pass. Needs
// `entry.data_offset`.
Status check_lzma_dictionary(int fd, const Entry& entry, std::uint64_t limit);

}  // namespace pellora::common::zip
