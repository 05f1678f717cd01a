/*
 * Decodes base64 text four symbols at a time through a 256-entry lookup table built at compile
 * time. A length that is not a multiple of four is refused before any decoding. Otherwise each
 * group is packed into 24 bits, checked for misplaced padding and stray low bits, and turned into
 * one to three bytes. The first fault ends the call, so a caller never receives partial output.
 */
#include "updater/base64_strict.h"

#include <array>
#include <cstdint>

#include <fmt/format.h>

namespace pellora::kiosk::updater {
namespace {

// Bytes outside the alphabet map to -1, "=" included, so one signed comparison with zero tells a
// symbol from anything else.
constexpr std::array<std::int8_t, 256> make_table() {
  std::array<std::int8_t, 256> t{};
  for (auto& v : t) v = -1;
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
  return t;
}
constexpr auto kTable = make_table();

Error invalid_symbol(std::string_view text, std::size_t offset) {
  return Error::message(fmt::format("invalid base64 symbol {}, offset {}",
                                    static_cast<unsigned>(static_cast<unsigned char>(text[offset])), offset));
}

}  // namespace

Result<std::string> decode_base64_strict(std::string_view text) {
  if (text.size() % 4 != 0) {
    // Name a bad symbol first when there is one: it is the more useful message.
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (kTable[static_cast<unsigned char>(text[i])] < 0 && text[i] != '=')
        return common::fail(invalid_symbol(text, i));
    }
    return common::fail(Error::message(fmt::format("invalid base64 length {}", text.size())));
  }
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    std::uint32_t acc = 0;
    int pad = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      unsigned char c = static_cast<unsigned char>(text[i + k]);
      if (c == '=') {
        // Padding only in the last group, only in its last two places, and nothing after it.
        if (!last || k < 2) return common::fail(invalid_symbol(text, i + k));
        ++pad;
        // Padding still shifts, which keeps the bytes at fixed places: "TQ==" gives 19, 16, 0, 0,
        // so acc is 0x4D0000 and the one byte is 0x4D.
        acc <<= 6;
        continue;
      }
      if (pad > 0 || kTable[c] < 0) return common::fail(invalid_symbol(text, i + k));
      acc = (acc << 6) | static_cast<std::uint32_t>(kTable[c]);
    }
    // Bits below the decoded bytes must be zero.
    if ((pad == 1 && (acc & 0xFF) != 0) || (pad == 2 && (acc & 0xFFFF) != 0)) {
      // The offset is that of the last real symbol: "TR==" leaves acc at 0x4D1000, whose low 16
      // bits are not zero, and is refused at offset 1.
      return common::fail(
          Error::message(fmt::format("invalid base64 last symbol, offset {}", i + 3 - static_cast<std::size_t>(pad))));
    }
    out.push_back(static_cast<char>((acc >> 16) & 0xFF));
    if (pad < 2) out.push_back(static_cast<char>((acc >> 8) & 0xFF));
    if (pad < 1) out.push_back(static_cast<char>(acc & 0xFF));
  }
  return out;
}

}  // namespace pellora::kiosk::updater
