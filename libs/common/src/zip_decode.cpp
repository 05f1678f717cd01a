#include "zip_decode.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <fmt/format.h>

#include "archive_library.h"
#include "lzma_library.h"

namespace pellora::common::zip {
namespace {

constexpr std::size_t kReadChunk = std::size_t{1} << 18;
constexpr std::size_t kOutChunk = std::size_t{1} << 20;

// The entry's compressed bytes, read from the archive in pieces.
class RangeReader {
 public:
  RangeReader(int fd, std::uint64_t offset, std::uint64_t size)
      : fd_(fd), offset_(offset), left_(size), buf_(new std::uint8_t[kReadChunk]) {}

  Result<std::span<const std::uint8_t>> next() {
    if (left_ == 0) return std::span<const std::uint8_t>();
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left_, kReadChunk));
    if (auto s = read_exact(fd_, offset_, buf_.get(), n); !s) return fail(s.error());
    offset_ += n;
    left_ -= n;
    return std::span<const std::uint8_t>(buf_.get(), n);
  }

 private:
  int fd_;
  std::uint64_t offset_;
  std::uint64_t left_;
  std::unique_ptr<std::uint8_t[]> buf_;
};

Error damaged(const Entry& entry, std::string_view what) {
  return Error::message(fmt::format("zip entry {}: {}", entry.name, what));
}

// The decoders' output: a buffer whose filled part goes to the sink, failing once the entry yields
// more than it declares.
class Output {
 public:
  Output(const Entry& entry, const InflateSink& sink) : entry_(entry), sink_(sink), buf_(new std::uint8_t[kOutChunk]) {}

  std::uint8_t* data() { return buf_.get(); }
  static constexpr std::size_t size() { return kOutChunk; }

  // Hands the first `produced` bytes of the buffer on.
  Status emit(std::size_t produced) {
    if (produced == 0) return {};
    total_ += produced;
    if (total_ > entry_.uncompressed_size) return fail(damaged(entry_, "more data than the entry declares"));
    return sink_(std::span<const std::uint8_t>(buf_.get(), produced));
  }

 private:
  const Entry& entry_;
  const InflateSink& sink_;
  std::unique_ptr<std::uint8_t[]> buf_;
  std::uint64_t total_ = 0;
};

// Gives a decoder the next piece of input once it has used up what it had; `done` is set at the end.
template <typename Byte, typename Size>
Status refill(RangeReader& in, Byte*& next_in, Size& avail_in, bool& done) {
  if (avail_in != 0 || done) return {};
  auto chunk = in.next();
  if (!chunk) return fail(chunk.error());
  done = chunk->empty();
  next_in = const_cast<Byte*>(chunk->data());  // zlib's input pointer is not const; it only reads
  avail_in = static_cast<Size>(chunk->size());
  return {};
}

Status copy_stored(RangeReader& in, const Entry& entry, const InflateSink& sink) {
  if (entry.compressed_size != entry.uncompressed_size) return fail(damaged(entry, "stored sizes differ"));
  for (;;) {
    auto chunk = in.next();
    if (!chunk) return fail(chunk.error());
    if (chunk->empty()) return {};
    if (auto s = sink(*chunk); !s) return s;
  }
}

struct ZStreamEnd {
  void operator()(z_stream* z) const { inflateEnd(z); }
};

Status inflate_deflate(RangeReader& in, const Entry& entry, const InflateSink& sink) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return fail(Error::message("failed to initialise zlib"));
  std::unique_ptr<z_stream, ZStreamEnd> guard(&z);
  Output out(entry, sink);
  bool input_done = false;
  for (;;) {
    if (auto s = refill(in, z.next_in, z.avail_in, input_done); !s) return s;
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(Output::size());
    const int rc = inflate(&z, Z_NO_FLUSH);
    if (auto s = out.emit(Output::size() - z.avail_out); !s) return s;
    if (rc == Z_STREAM_END) return {};
    if (rc == Z_BUF_ERROR && z.avail_in == 0 && input_done) return fail(damaged(entry, "unexpected end of data"));
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      return fail(damaged(entry, z.msg ? z.msg : "invalid deflate data"));
    }
  }
}

Status inflate_deflate64(RangeReader& in, const Entry& entry, const InflateSink& sink) {
  InflateSource source = [&in] { return in.next(); };
  auto r = inflate64(source, sink, entry.uncompressed_size);
  if (!r) {
    if (r.error().kind == ErrorKind::Message) return fail(damaged(entry, r.error().text));
    return fail(r.error());
  }
  return {};
}

// libarchive reads one entry from a stream that we make up: a local header carrying the sizes and
// CRC of the central directory, followed by the entry's compressed bytes.
struct Bridge {
  const archive_lib::Api* api = nullptr;
  std::string header;
  bool header_sent = false;
  RangeReader* reader = nullptr;
  std::optional<Error> error;
};

la_ssize_t bridge_read(archive* a, void* user, const void** buffer) {
  auto* b = static_cast<Bridge*>(user);
  if (!b->header_sent) {
    b->header_sent = true;
    *buffer = b->header.data();
    return static_cast<la_ssize_t>(b->header.size());
  }
  auto chunk = b->reader->next();
  if (!chunk) {
    b->error = chunk.error();
    b->api->set_error(a, EIO, "%s", chunk.error().text.c_str());
    return -1;
  }
  *buffer = chunk->data();
  return static_cast<la_ssize_t>(chunk->size());
}

void put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
void put64(std::string& out, std::uint64_t v) {
  put32(out, static_cast<std::uint32_t>(v));
  put32(out, static_cast<std::uint32_t>(v >> 32));
}

std::string synthetic_local_header(const Entry& entry) {
  const bool zip64 = entry.compressed_size >= 0xFFFFFFFF || entry.uncompressed_size >= 0xFFFFFFFF;
  std::string h;
  put32(h, 0x04034b50);
  put16(h, 63);
  put16(h, entry.flags & ~0x0009u);  // sizes are known: no data descriptor; never encrypted here
  put16(h, entry.method);
  put16(h, 0);
  put16(h, 0x21);
  put32(h, entry.crc32);
  put32(h, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(entry.compressed_size));
  put32(h, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(entry.uncompressed_size));
  put16(h, 1);
  put16(h, zip64 ? 20 : 0);
  h.push_back('x');
  if (zip64) {
    put16(h, 0x0001);
    put16(h, 16);
    put64(h, entry.uncompressed_size);
    put64(h, entry.compressed_size);
  }
  return h;
}

Status decode_with_libarchive(RangeReader& in, const Entry& entry, const InflateSink& sink) {
  auto use = archive_lib::acquire();
  if (!use) return fail(use.error());
  const archive_lib::Api& api = use->api();
  std::unique_ptr<archive, decltype(api.read_free)> a(api.read_new(), api.read_free);
  if (!a) return fail(Error::message("failed to initialise libarchive"));
  api.read_support_format_zip_streamable(a.get());
  Bridge bridge{&api, synthetic_local_header(entry), false, &in, std::nullopt};
  auto reader_error = [&](archive* ar) -> Error {
    if (bridge.error) return *bridge.error;
    const char* text = api.error_string(ar);
    return damaged(entry, text ? text : "unreadable entry");
  };
  if (api.read_open(a.get(), &bridge, nullptr, bridge_read, nullptr) != ARCHIVE_OK) {
    return fail(reader_error(a.get()));
  }
  archive_entry* e = nullptr;
  if (api.read_next_header(a.get(), &e) < ARCHIVE_WARN) return fail(reader_error(a.get()));
  Output out(entry, sink);
  for (;;) {
    const la_ssize_t n = api.read_data(a.get(), out.data(), Output::size());
    if (n < 0) return fail(reader_error(a.get()));
    if (n == 0) return {};
    if (auto s = out.emit(static_cast<std::size_t>(n)); !s) return s;
  }
}

// What the XZ decoder needs besides the dictionary: its own state, the stream's index and the filters
// before LZMA2 take a few hundred KiB at most.
constexpr std::uint64_t kXzDecoderOverhead = std::uint64_t{1} << 20;

const char* xz_failure(lzma_ret rc) {
  switch (rc) {
    case LZMA_FORMAT_ERROR: return "not XZ data";
    case LZMA_OPTIONS_ERROR: return "XZ data with unsupported options";
    case LZMA_BUF_ERROR: return "unexpected end of data";
    case LZMA_MEM_ERROR: return "out of memory";
    default: return "XZ data damaged";
  }
}

// XZ through liblzma's stream decoder with a memory limit: it refuses every block whose filters need
// more than the dictionary limit allows before it allocates anything, wherever the block lies, also
// one that no index or header check has seen.
Status decode_xz(RangeReader& in, const Entry& entry, const InflateSink& sink, std::uint64_t dictionary_limit) {
  auto use = lzma_lib::acquire();
  if (!use) return fail(use.error());
  const lzma_lib::Api& api = use->api();
  lzma_stream z = LZMA_STREAM_INIT;
  if (api.stream_decoder(&z, dictionary_limit + kXzDecoderOverhead, LZMA_CONCATENATED) != LZMA_OK) {
    return fail(Error::message("failed to initialise liblzma"));
  }
  auto end = [&api](lzma_stream* stream) { api.end(stream); };
  std::unique_ptr<lzma_stream, decltype(end)> guard(&z, end);
  Output out(entry, sink);
  bool input_done = false;
  for (;;) {
    if (auto s = refill(in, z.next_in, z.avail_in, input_done); !s) return s;
    z.next_out = out.data();
    z.avail_out = Output::size();
    const lzma_ret rc = api.code(&z, input_done ? LZMA_FINISH : LZMA_RUN);
    if (auto s = out.emit(Output::size() - z.avail_out); !s) return s;
    if (rc == LZMA_STREAM_END) return {};
    if (rc == LZMA_MEMLIMIT_ERROR) {
      return fail(damaged(entry, fmt::format("XZ dictionary is above the limit of {} bytes (the data needs {} bytes "
                                             "of memory)",
                                             dictionary_limit, api.memusage(&z))));
    }
    if (rc != LZMA_OK) return fail(damaged(entry, xz_failure(rc)));
  }
}

}  // namespace

Status decode_entry(int fd, const Entry& entry, const InflateSink& sink, std::uint64_t lzma_dictionary_limit) {
  RangeReader in(fd, entry.data_offset, entry.compressed_size);
  switch (entry.method) {
    case 0: return copy_stored(in, entry, sink);
    case 8: return inflate_deflate(in, entry, sink);
    case 9: return inflate_deflate64(in, entry, sink);
    case 12:
    case 14:
    case 93:
    case 98: return decode_with_libarchive(in, entry, sink);
    case 95: return decode_xz(in, entry, sink, lzma_dictionary_limit);
    default: return fail(damaged(entry, fmt::format("unsupported compression method {}", entry.method)));
  }
}

namespace {

// ZIP's LZMA data begins with a version (2 bytes), the size of the properties (2 bytes, 5), then the
// properties: one byte for lc/lp/pb and the dictionary size (4 bytes, little-endian).
Result<std::uint64_t> lzma_dictionary(int fd, const Entry& entry) {
  unsigned char head[9];
  if (entry.compressed_size < sizeof head) return fail(damaged(entry, "LZMA properties missing"));
  if (auto s = read_exact(fd, entry.data_offset, head, sizeof head); !s) return fail(s.error());
  return static_cast<std::uint64_t>(head[5]) | (static_cast<std::uint64_t>(head[6]) << 8) |
         (static_cast<std::uint64_t>(head[7]) << 16) | (static_cast<std::uint64_t>(head[8]) << 24);
}

// The XZ container (method 95): one or more streams, each a 12-byte header, blocks, an index and a
// 12-byte footer, with zero padding (in fours) between streams. Every block names its filters in its
// header; the LZMA2 filter (0x21) carries its dictionary size in one byte. The index at the end of a
// stream gives the size of each of its blocks, so every block header can be found without decoding.
class XzReader {
 public:
  XzReader(int fd, const Entry& entry) : fd_(fd), entry_(entry) {}

  // The largest dictionary any block of any stream asks for.
  Result<std::uint64_t> largest_dictionary() {
    std::uint64_t largest = 0;
    std::uint64_t end = entry_.compressed_size;
    while (end > 0) {
      // Stream padding: zero bytes in fours before a footer.
      unsigned char word[4];
      if (end < 4) return fail(bad("stream padding"));
      if (auto s = read(end - 4, word, 4); !s) return fail(s.error());
      if (word[0] == 0 && word[1] == 0 && word[2] == 0 && word[3] == 0) {
        end -= 4;
        continue;
      }
      auto start = read_stream(end, largest);
      if (!start) return fail(start.error());
      end = *start;
    }
    return largest;
  }

 private:
  static constexpr std::uint64_t kHeaderSize = 12;

  Error bad(std::string_view what) const { return damaged(entry_, fmt::format("XZ data damaged ({})", what)); }

  Status read(std::uint64_t at, void* out, std::size_t size) const {
    if (at > entry_.compressed_size || size > entry_.compressed_size - at) return fail(bad("cut short"));
    return read_exact(fd_, entry_.data_offset + at, out, size);
  }

  // A variable-length integer (7 bits a byte, at most 9 bytes) from `bytes` at `pos`.
  std::optional<std::uint64_t> vli(std::span<const unsigned char> bytes, std::size_t& pos) const {
    std::uint64_t value = 0;
    for (int i = 0; i < 9 && pos < bytes.size(); ++i) {
      const unsigned char b = bytes[pos++];
      value |= static_cast<std::uint64_t>(b & 0x7f) << (7 * i);
      if ((b & 0x80) == 0) return value;
    }
    return std::nullopt;
  }

  static std::uint64_t padded(std::uint64_t n) { return (n + 3) & ~std::uint64_t{3}; }

  // The size of the integrity check after each block, from the stream flags.
  static std::uint64_t check_size(unsigned char flags) {
    const unsigned type = flags & 0x0f;
    return type == 0 ? 0 : std::uint64_t{4} << ((type - 1) / 3);
  }

  // Reads the stream that ends at `end` (its footer's last byte), checks its blocks' dictionaries into
  // `largest` and gives where the stream begins.
  Result<std::uint64_t> read_stream(std::uint64_t end, std::uint64_t& largest) {
    if (end < 2 * kHeaderSize) return fail(bad("stream too short"));
    unsigned char footer[kHeaderSize];
    if (auto s = read(end - kHeaderSize, footer, sizeof footer); !s) return fail(s.error());
    if (footer[10] != 'Y' || footer[11] != 'Z') return fail(bad("stream footer"));
    const std::uint64_t index_size = (static_cast<std::uint64_t>(footer[4]) |
                                      (static_cast<std::uint64_t>(footer[5]) << 8) |
                                      (static_cast<std::uint64_t>(footer[6]) << 16) |
                                      (static_cast<std::uint64_t>(footer[7]) << 24)) *
                                         4 +
                                     4;
    const std::uint64_t check = check_size(footer[9]);
    if (index_size > end - 2 * kHeaderSize) return fail(bad("index size"));
    const std::uint64_t index_at = end - kHeaderSize - index_size;
    std::vector<unsigned char> index(static_cast<std::size_t>(index_size));
    if (auto s = read(index_at, index.data(), index.size()); !s) return fail(s.error());
    std::size_t pos = 0;
    if (index[pos++] != 0) return fail(bad("index"));
    const auto records = vli(index, pos);
    if (!records || *records > index.size()) return fail(bad("index"));
    std::vector<std::uint64_t> unpadded;
    std::uint64_t blocks_size = 0;
    for (std::uint64_t i = 0; i < *records; ++i) {
      const auto size = vli(index, pos);
      const auto uncompressed = vli(index, pos);
      if (!size || !uncompressed || *size == 0 || *size > index_at) return fail(bad("index"));
      unpadded.push_back(*size);
      blocks_size += padded(*size);
      if (blocks_size > index_at) return fail(bad("index"));
    }
    if (blocks_size + kHeaderSize > index_at) return fail(bad("index"));
    const std::uint64_t start = index_at - blocks_size - kHeaderSize;
    unsigned char header[kHeaderSize];
    if (auto s = read(start, header, sizeof header); !s) return fail(s.error());
    static constexpr unsigned char kMagic[6] = {0xfd, '7', 'z', 'X', 'Z', 0};
    if (!std::equal(std::begin(kMagic), std::end(kMagic), header) || header[7] != footer[9]) {
      return fail(bad("stream header"));
    }
    std::uint64_t at = start + kHeaderSize;
    for (const std::uint64_t size : unpadded) {
      if (auto s = check_block(at, size, check, largest); !s) return fail(s.error());
      at += padded(size);
    }
    return start;
  }

  // Reads the block header at `at` (the block being `unpadded` bytes long with its check).
  Status check_block(std::uint64_t at, std::uint64_t unpadded, std::uint64_t check, std::uint64_t& largest) {
    unsigned char first = 0;
    if (auto s = read(at, &first, 1); !s) return s;
    const std::size_t header_size = (static_cast<std::size_t>(first) + 1) * 4;
    if (first == 0 || header_size + check > unpadded) return fail(bad("block header"));
    std::vector<unsigned char> header(header_size);
    if (auto s = read(at, header.data(), header.size()); !s) return s;
    const std::span<const unsigned char> bytes(header.data(), header.size() - 4);  // without its CRC-32
    const unsigned char flags = bytes[1];
    if ((flags & 0x3c) != 0) return fail(bad("block flags"));
    std::size_t pos = 2;
    if ((flags & 0x40) != 0) {
      // A declared compressed size must agree with the index: the decoder holds the block to it.
      const auto compressed = vli(bytes, pos);
      if (!compressed || *compressed + header_size + check != unpadded) return fail(bad("block size"));
    }
    if ((flags & 0x80) != 0 && !vli(bytes, pos)) return fail(bad("block header"));
    const int filters = (flags & 0x03) + 1;
    for (int i = 0; i < filters; ++i) {
      const auto id = vli(bytes, pos);
      const auto props = vli(bytes, pos);
      if (!id || !props || *props > bytes.size() - pos) return fail(bad("block filters"));
      if (*id == 0x21) {
        if (*props != 1) return fail(bad("LZMA2 properties"));
        const unsigned bits = bytes[pos] & 0x3f;
        if (bits > 40) return fail(bad("LZMA2 properties"));
        const std::uint64_t dictionary = bits == 40 ? 0xffffffffu : (std::uint64_t{2} | (bits & 1)) << (bits / 2 + 11);
        largest = std::max(largest, dictionary);
      }
      pos += static_cast<std::size_t>(*props);
    }
    return {};
  }

  int fd_;
  const Entry& entry_;
};

}  // namespace

Status check_lzma_dictionary(int fd, const Entry& entry, std::uint64_t limit) {
  Result<std::uint64_t> dictionary = std::uint64_t{0};
  const char* kind = "";
  if (entry.method == 14) {
    dictionary = lzma_dictionary(fd, entry);
    kind = "LZMA";
  } else if (entry.method == 95) {
    dictionary = XzReader(fd, entry).largest_dictionary();
    kind = "XZ";
  } else {
    return {};
  }
  if (!dictionary) return fail(dictionary.error());
  if (*dictionary > limit) {
    return fail(damaged(
        entry, fmt::format("{} dictionary of {} bytes is above the limit of {} bytes", kind, *dictionary, limit)));
  }
  return {};
}

}  // namespace pellora::common::zip
