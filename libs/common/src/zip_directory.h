// Reading a ZIP archive's central directory and the local headers that lead to each entry's data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pellora/common/error.h"

namespace pellora::common::zip {

struct Entry {
  std::string name;  // as stored, bytes unchanged
  std::uint16_t made_by = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc32 = 0;
  std::uint32_t external_attributes = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint64_t local_header_offset = 0;
  std::uint64_t data_offset = 0;  // filled by locate_data

  // The name ends with "/" or "\".
  bool is_folder() const;
  // The Unix mode in the upper attribute bits marks a symbolic link.
  bool is_symlink() const;
  bool is_encrypted() const { return (flags & 0x0001) != 0; }
};

// The entries of the central directory in their stored order (ZIP64 included). Message error with
// the reason when the archive's structure is damaged; Io error when `fd` cannot be read.
Result<std::vector<Entry>> read_directory(int fd, std::uint64_t file_size);

// Reads the entry's local header and sets `data_offset`; fails when it is damaged or the data would
// run past the end of the file.
Status locate_data(int fd, std::uint64_t file_size, Entry& entry);

// locate_data for every entry, then fails when the spans of two entries (local header and data)
// overlap: a sound archive stores each entry once.
Status locate_all(int fd, std::uint64_t file_size, std::vector<Entry>& entries);

// Reads exactly `size` bytes at `offset` (Io error, or Message on a short file).
Status read_exact(int fd, std::uint64_t offset, void* out, std::size_t size);

}  // namespace pellora::common::zip
