// Builds small ZIP archives byte by byte for tests: any entry name, method, attributes or CRC, so
// that damaged and hostile archives can be made as easily as sound ones.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pellora::testing {

struct ZipItem {
  std::string name{};
  std::string data{};                     // the unpacked bytes
  std::uint16_t method = 0;               // 0 stored; else `packed` holds the compressed bytes
  std::string packed{};                   // compressed bytes for method != 0
  std::optional<std::uint32_t> crc{};     // defaults to the CRC-32 of `data`
  std::uint32_t external_attributes = 0;  // Unix mode in the upper 16 bits
  std::uint16_t made_by = (3 << 8) | 20;  // Unix, version 2.0
  // The central entry points at the local header and data of the item with this index (written
  // earlier) and writes none of its own: one stream listed many times.
  std::optional<std::size_t> reuses_local_of{};
};

inline void zip_put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void zip_put32(std::string& out, std::uint32_t v) {
  zip_put16(out, v & 0xFFFF);
  zip_put16(out, v >> 16);
}

inline std::uint32_t zip_crc(const std::string& data) {
  return static_cast<std::uint32_t>(
      crc32_z(crc32_z(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

// Raw deflate (no zlib header), as ZIP method 8 stores it.
inline std::string raw_deflate(const std::string& data, int level = 6) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

inline std::string build_zip(const std::vector<ZipItem>& items) {
  std::string out;
  std::string central;
  std::vector<std::uint32_t> offsets;
  for (const auto& item : items) {
    const std::string& body = item.method == 0 ? item.data : item.packed;
    const std::uint32_t crc = item.crc.value_or(zip_crc(item.data));
    const auto offset = item.reuses_local_of ? offsets.at(*item.reuses_local_of)
                                             : static_cast<std::uint32_t>(out.size());
    offsets.push_back(offset);
    if (!item.reuses_local_of) {
      zip_put32(out, 0x04034b50);
      zip_put16(out, 20);
      zip_put16(out, 0x0800);
      zip_put16(out, item.method);
      zip_put16(out, 0);
      zip_put16(out, 0x21);
      zip_put32(out, crc);
      zip_put32(out, static_cast<std::uint32_t>(body.size()));
      zip_put32(out, static_cast<std::uint32_t>(item.data.size()));
      zip_put16(out, static_cast<std::uint32_t>(item.name.size()));
      zip_put16(out, 0);
      out += item.name;
      out += body;
    }

    zip_put32(central, 0x02014b50);
    zip_put16(central, item.made_by);
    zip_put16(central, 20);
    zip_put16(central, 0x0800);
    zip_put16(central, item.method);
    zip_put16(central, 0);
    zip_put16(central, 0x21);
    zip_put32(central, crc);
    zip_put32(central, static_cast<std::uint32_t>(body.size()));
    zip_put32(central, static_cast<std::uint32_t>(item.data.size()));
    zip_put16(central, static_cast<std::uint32_t>(item.name.size()));
    zip_put16(central, 0);
    zip_put16(central, 0);
    zip_put16(central, 0);
    zip_put16(central, 0);
    zip_put32(central, item.external_attributes);
    zip_put32(central, offset);
    central += item.name;
  }
  const auto central_offset = static_cast<std::uint32_t>(out.size());
  out += central;
  zip_put32(out, 0x06054b50);
  zip_put16(out, 0);
  zip_put16(out, 0);
  zip_put16(out, static_cast<std::uint32_t>(items.size()));
  zip_put16(out, static_cast<std::uint32_t>(items.size()));
  zip_put32(out, static_cast<std::uint32_t>(central.size()));
  zip_put32(out, central_offset);
  zip_put16(out, 0);
  return out;
}

inline void write_zip(const std::filesystem::path& path, const std::vector<ZipItem>& items) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << build_zip(items);
}

}  // namespace pellora::testing
