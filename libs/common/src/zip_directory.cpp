/*
 * Finds the end record near the tail of the file, loads the central directory into memory and
 * turns its records into Entry values, then works out from the local headers where the data
 * begins. read_directory has to run first, because it makes local_header_offset absolute;
 * locate_data builds data_offset on that, and locate_all does so for the whole list before it
 * compares spans. File reads go through read_exact, which passes explicit offsets to pread, so the
 * descriptor's file position is neither used nor moved.
 */
#include "zip_directory.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fmt/format.h>

namespace pellora::common::zip {
namespace {

constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr std::uint32_t kEnd64Sig = 0x06064b50;
constexpr std::uint32_t kEnd64LocatorSig = 0x07064b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kMaxComment = 0xFFFF;

// ZIP fields are little-endian and may lie at odd addresses, so they are put together byte by
// byte, which works on any host: the bytes 50 4b 03 04 read as 0x04034b50.
std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t u64(const unsigned char* p) { return u32(p) | (static_cast<std::uint64_t>(u32(p + 4)) << 32); }

Error damaged(std::string_view what) { return Error::message(fmt::format("invalid zip archive: {}", what)); }

// What find_end hands back. directory_offset is then the real position in the file; the offsets
// inside the directory records are not yet corrected and still need `prefix` added.
struct EndRecord {
  std::uint64_t position = 0;  // where the (ZIP64) end record lies
  std::uint64_t entries = 0;
  std::uint64_t directory_size = 0;
  std::uint64_t directory_offset = 0;
  std::uint64_t prefix = 0;  // bytes before the archive proper (a self-extracting stub)
};

Result<EndRecord> find_end(int fd, std::uint64_t file_size) {
  if (file_size < kEndSize) return fail(damaged("end of central directory not found"));
  // Only the archive comment, at most 65535 bytes, may follow the 22-byte record, so the last
  // 65557 bytes are enough to search.
  const std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(file_size, kEndSize + kMaxComment));
  std::vector<unsigned char> buf(tail);
  if (auto s = read_exact(fd, file_size - tail, buf.data(), tail); !s) return fail(s.error());
  // The last signature whose comment length reaches the end of the file exactly; else the last one.
  std::optional<std::size_t> found;
  // Walks backwards from the last place where a whole record fits, which keeps the read at i + 20
  // inside the buffer. For a 22-byte file the only candidate is i = 0.
  for (std::size_t i = tail - kEndSize + 1; i-- > 0;) {
    if (u32(&buf[i]) != kEndSig) continue;
    // A comment may contain the signature bytes itself, so a hit counts at once only if its own
    // comment length ends at the end of the file.
    if (i + kEndSize + u16(&buf[i + 20]) == tail) {
      found = i;
      break;
    }
    if (!found) found = i;
  }
  if (!found) return fail(damaged("end of central directory not found"));
  const unsigned char* e = &buf[*found];
  EndRecord end;
  end.position = file_size - tail + *found;
  end.entries = u16(e + 10);
  end.directory_size = u32(e + 12);
  end.directory_offset = u32(e + 16);
  // A count or size too large for its field is stored as all ones, and the real value then stands
  // in the ZIP64 record.
  const bool zip64 = end.entries == 0xFFFF || end.directory_size == 0xFFFFFFFF || end.directory_offset == 0xFFFFFFFF;
  // The 20-byte locator lies directly before the end record. It is looked for even when no field
  // is all ones; only its absence depends on `zip64` for being an error.
  if (end.position >= 20) {
    unsigned char loc[20];
    if (auto s = read_exact(fd, end.position - 20, loc, sizeof loc); !s) return fail(s.error());
    if (u32(loc) == kEnd64LocatorSig) {
      const std::uint64_t rec = u64(loc + 8);
      unsigned char r[56];
      // Subtracting after the first comparison keeps a huge stored offset from wrapping around the
      // sum.
      if (rec > file_size || file_size - rec < sizeof r) return fail(damaged("bad zip64 end record offset"));
      if (auto s = read_exact(fd, rec, r, sizeof r); !s) return fail(s.error());
      if (u32(r) != kEnd64Sig) return fail(damaged("bad zip64 end record"));
      end.position = rec;
      end.entries = u64(r + 32);
      end.directory_size = u64(r + 40);
      end.directory_offset = u64(r + 48);
    } else if (zip64) {
      return fail(damaged("zip64 end record missing"));
    }
  }
  // The directory is taken to end where the end record starts, so its start follows from its size.
  // This check keeps the subtraction below from going under zero.
  if (end.directory_size > end.position) return fail(damaged("central directory out of range"));
  // Data prepended to the archive shifts every stored offset by the same amount.
  const std::uint64_t actual = end.position - end.directory_size;
  if (end.directory_offset > actual) return fail(damaged("central directory out of range"));
  // With the end record at 1100, a directory of 100 bytes and a stored offset of 900, the
  // directory really starts at 1000 and the prefix is 100. Without prepended data the prefix is 0.
  end.prefix = actual - end.directory_offset;
  end.directory_offset = actual;
  return end;
}

// Applies the ZIP64 extra field to the values stored as all ones.
Status apply_zip64(Entry& entry, const unsigned char* extra, std::size_t len, bool usize, bool csize, bool offset) {
  std::size_t i = 0;
  // The extra data is a chain of blocks, each with a 2-byte id, a 2-byte size and then that many
  // bytes.
  while (i + 4 <= len) {
    const std::uint16_t id = u16(extra + i);
    const std::uint16_t size = u16(extra + i + 2);
    // A block that claims more than is left ends the walk; this is an error only if a ZIP64 value
    // is still needed.
    if (i + 4 + size > len) break;
    if (id == 0x0001) {
      const unsigned char* p = extra + i + 4;
      std::size_t left = size;
      // The block holds only the values that were all ones, in the fixed order uncompressed size,
      // compressed size, offset. The order of the calls below therefore matters: if only the
      // offset is wanted, it is the first 8 bytes.
      auto take = [&](std::uint64_t& out) -> bool {
        if (left < 8) return false;
        out = u64(p);
        p += 8;
        left -= 8;
        return true;
      };
      if ((usize && !take(entry.uncompressed_size)) || (csize && !take(entry.compressed_size)) ||
          (offset && !take(entry.local_header_offset))) {
        return fail(damaged("short zip64 extra field"));
      }
      return {};
    }
    i += 4 + size;
  }
  if (usize || csize || offset) return fail(damaged("zip64 extra field missing"));
  return {};
}

}  // namespace

bool Entry::is_folder() const { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }

// Tests the file type bits of the mode against the symbolic link type. made_by is not consulted,
// so the answer does not depend on the system the entry names.
bool Entry::is_symlink() const { return ((external_attributes >> 16) & 0170000) == 0120000; }

Status read_exact(int fd, std::uint64_t offset, void* out, std::size_t size) {
  auto* p = static_cast<char*>(out);
  while (size > 0) {
    // pread may return fewer bytes than asked for, so pointer, size and offset move on together
    // until nothing is left.
    const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(Error::io(fmt::format("failed to read the zip archive: {}", Error::from_errno(errno).text)));
    }
    if (n == 0) return fail(damaged("unexpected end of file"));
    p += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return {};
}

Result<std::vector<Entry>> read_directory(int fd, std::uint64_t file_size) {
  auto end = find_end(fd, file_size);
  if (!end) return fail(end.error());
  // A record takes at least 46 bytes, so a directory of 460 bytes can hold 10 entries at most.
  // This bounds the reservation below by the directory's size, which find_end has bounded by the
  // file's.
  if (end->entries > end->directory_size / kCentralSize) return fail(damaged("entry count exceeds the directory"));
  std::vector<unsigned char> dir(static_cast<std::size_t>(end->directory_size));
  if (auto s = read_exact(fd, end->directory_offset, dir.data(), dir.size()); !s) return fail(s.error());
  std::vector<Entry> entries;
  entries.reserve(static_cast<std::size_t>(end->entries));
  std::size_t i = 0;
  while (entries.size() < end->entries) {
    // The length is tested first, so the signature is read only where a whole fixed part remains.
    if (i + kCentralSize > dir.size() || u32(&dir[i]) != kCentralSig)
      return fail(damaged("bad central directory entry"));
    const unsigned char* h = &dir[i];
    Entry entry;
    entry.made_by = u16(h + 4);
    entry.flags = u16(h + 8);
    entry.method = u16(h + 10);
    entry.crc32 = u32(h + 16);
    entry.compressed_size = u32(h + 20);
    entry.uncompressed_size = u32(h + 24);
    const std::size_t name_len = u16(h + 28);
    const std::size_t extra_len = u16(h + 30);
    const std::size_t comment_len = u16(h + 32);
    entry.external_attributes = u32(h + 38);
    entry.local_header_offset = u32(h + 42);
    // The name and extra field are read only after this check; the comment is counted too, as the
    // next record starts behind it.
    if (i + kCentralSize + name_len + extra_len + comment_len > dir.size()) {
      return fail(damaged("central directory entry runs past the directory"));
    }
    entry.name.assign(reinterpret_cast<const char*>(h + kCentralSize), name_len);
    // The three flags are computed from the 32-bit values before apply_zip64 overwrites them.
    if (auto s = apply_zip64(entry, h + kCentralSize + name_len, extra_len, entry.uncompressed_size == 0xFFFFFFFF,
                             entry.compressed_size == 0xFFFFFFFF, entry.local_header_offset == 0xFFFFFFFF);
        !s) {
      return fail(s.error());
    }
    // Stored offsets count from the start of the archive proper; from here on the offset counts
    // from the start of the file. Must follow apply_zip64, which would replace the sum.
    entry.local_header_offset += end->prefix;
    entries.push_back(std::move(entry));
    i += kCentralSize + name_len + extra_len + comment_len;
  }
  return entries;
}

Status locate_data(int fd, std::uint64_t file_size, Entry& entry) {
  unsigned char h[kLocalSize];
  if (entry.local_header_offset > file_size || file_size - entry.local_header_offset < kLocalSize) {
    return fail(damaged(fmt::format("local header of {} out of range", entry.name)));
  }
  if (auto s = read_exact(fd, entry.local_header_offset, h, sizeof h); !s) return fail(s.error());
  if (u32(h) != kLocalSig) return fail(damaged(fmt::format("bad local header for {}", entry.name)));
  // Uses the local header's own name and extra lengths, which may differ from the central ones. A
  // header at 1000 with a 5-byte name and 20 extra bytes puts the data at 1055.
  const std::uint64_t data = entry.local_header_offset + kLocalSize + u16(h + 26) + u16(h + 28);
  if (data > file_size || file_size - data < entry.compressed_size) {
    return fail(damaged(fmt::format("data of {} runs past the end of the archive", entry.name)));
  }
  entry.data_offset = data;
  return {};
}

Status locate_all(int fd, std::uint64_t file_size, std::vector<Entry>& entries) {
  // Only pointers are sorted, so `entries` keeps its stored order; they stay valid because the
  // vector is not resized here.
  std::vector<const Entry*> by_offset;
  by_offset.reserve(entries.size());
  for (auto& entry : entries) {
    if (auto s = locate_data(fd, file_size, entry); !s) return s;
    by_offset.push_back(&entry);
  }
  std::sort(by_offset.begin(), by_offset.end(),
            [](const Entry* a, const Entry* b) { return a->local_header_offset < b->local_header_offset; });
  // In sorted order, comparing neighbours is enough. A span that begins exactly where the one
  // before ends passes; two records with the same header offset fail, since data_offset lies at
  // least 30 bytes behind it.
  for (std::size_t i = 1; i < by_offset.size(); ++i) {
    const Entry& before = *by_offset[i - 1];
    const Entry& after = *by_offset[i];
    // locate_data has checked that the data lies within the file: the sum cannot overflow.
    if (after.local_header_offset < before.data_offset + before.compressed_size) {
      return fail(damaged(fmt::format("entries {} and {} overlap", before.name, after.name)));
    }
  }
  return {};
}

}  // namespace pellora::common::zip
