// Unpacking one ZIP entry's data by its compression method.
#pragma once

#include "pellora/common/deflate64.h"
#include "zip_directory.h"

namespace pellora::common::zip {

// Hands the entry's unpacked bytes to `sink` in order. Stored (0), deflate (8) and Deflate64 (9)
// are unpacked here; bzip2 (12), LZMA (14), zstd (93), XZ (95) and PPMd (98) through libarchive.
// Fails with a Message error on damaged data or another method; the caller checks size and CRC.
// Needs `entry.data_offset` (locate_data).
Status decode_entry(int fd, const Entry& entry, const InflateSink& sink);

}  // namespace pellora::common::zip
