// Helpers for the window and picture tests: scratch folders and small picture files made on the spot.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/scratch.h"

namespace pellora::platform::testing {

namespace fs = std::filesystem;

using pellora::testing::ScratchDir;

inline void put_u16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put_u16(out, v & 0xFFFF);
  put_u16(out, v >> 16);
}

// A BITMAPINFOHEADER followed by the pixel rows, bottom row first: 24 bits per pixel with rows padded
// to four bytes, or 32 bits with alpha. `rows` holds 0xAARRGGBB, top row first. For an icon entry the
// header's height is doubled and an all-zero AND mask follows.
inline std::vector<std::uint8_t> dib(const std::vector<std::vector<std::uint32_t>>& rows, int bits, bool icon_entry) {
  int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
  std::vector<std::uint8_t> out;
  put_u32(out, 40);
  put_u32(out, static_cast<std::uint32_t>(w));
  put_u32(out, static_cast<std::uint32_t>(icon_entry ? 2 * h : h));
  put_u16(out, 1);
  put_u16(out, static_cast<std::uint32_t>(bits));
  for (int i = 0; i < 6; ++i) put_u32(out, 0);
  for (int y = h - 1; y >= 0; --y) {
    std::size_t start = out.size();
    for (std::uint32_t p : rows[static_cast<std::size_t>(y)]) {
      out.push_back(static_cast<std::uint8_t>(p));
      out.push_back(static_cast<std::uint8_t>(p >> 8));
      out.push_back(static_cast<std::uint8_t>(p >> 16));
      if (bits == 32) out.push_back(static_cast<std::uint8_t>(p >> 24));
    }
    while ((out.size() - start) % 4) out.push_back(0);
  }
  if (icon_entry) {
    std::size_t mask_row = (static_cast<std::size_t>(w) + 31) / 32 * 4;
    out.insert(out.end(), mask_row * static_cast<std::size_t>(h), 0);
  }
  return out;
}

inline void write_bytes(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A 24-bit BMP file of the rows (0x..RRGGBB, top row first).
inline void write_bmp(const fs::path& p, const std::vector<std::vector<std::uint32_t>>& rows) {
  std::vector<std::uint8_t> body = dib(rows, 24, false);
  std::vector<std::uint8_t> file{'B', 'M'};
  put_u32(file, static_cast<std::uint32_t>(14 + body.size()));
  put_u32(file, 0);
  put_u32(file, 14 + 40);
  file.insert(file.end(), body.begin(), body.end());
  write_bytes(p, file);
}

// An ICO file with one 32-bit entry of the rows (0xAARRGGBB, top row first).
inline void write_ico(const fs::path& p, const std::vector<std::vector<std::uint32_t>>& rows) {
  std::vector<std::uint8_t> body = dib(rows, 32, true);
  std::vector<std::uint8_t> file;
  put_u16(file, 0);
  put_u16(file, 1);
  put_u16(file, 1);
  file.push_back(static_cast<std::uint8_t>(rows[0].size()));
  file.push_back(static_cast<std::uint8_t>(rows.size()));
  file.push_back(0);
  file.push_back(0);
  put_u16(file, 1);
  put_u16(file, 32);
  put_u32(file, static_cast<std::uint32_t>(body.size()));
  put_u32(file, 6 + 16);
  file.insert(file.end(), body.begin(), body.end());
  write_bytes(p, file);
}

// width × height pixels of one colour.
inline std::vector<std::vector<std::uint32_t>> solid(int width, int height, std::uint32_t argb) {
  return std::vector<std::vector<std::uint32_t>>(static_cast<std::size_t>(height),
                                                 std::vector<std::uint32_t>(static_cast<std::size_t>(width), argb));
}

}  // namespace pellora::platform::testing
