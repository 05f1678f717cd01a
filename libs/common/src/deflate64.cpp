/*
 * Decodes a Deflate64 stream, pulling compressed chunks from a source and pushing plain bytes to a
 * sink. Inflater::run goes block by block: a stored block is copied, while a Huffman block first
 * gets its two tables, fixed or read from the stream, and then codes() turns symbols into literals
 * and matches. They all draw on one bit buffer, which need() must fill before take() empties it.
 * Output gathers in one buffer whose last 64 KiB stay when it is flushed in mid-stream, because
 * matches copy from there.
 */
#include "pellora/common/deflate64.h"

#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include <fmt/format.h>

namespace pellora::common {
namespace {

constexpr std::size_t kWindow = std::size_t{1} << 16;
constexpr std::size_t kMaxMatch = 65538;  // 3 + 16 extra bits
constexpr std::size_t kFlushAt = kWindow + (std::size_t{1} << 20);
// A match may start at kFlushAt - 1 and be kMaxMatch long; the 16 spare bytes take the overrun of
// the eight-byte copy.
constexpr std::size_t kOutSize = kFlushAt + kMaxMatch + 16;

// Base lengths for symbols 257 to 285, to which the extra bits are added. Symbol 265 is index 8:
// base 11 and one extra bit, so 11 or 12. The last entry differs from plain deflate: base 3 with
// 16 extra bits gives 3 to 65538.
constexpr std::array<std::uint16_t, 29> kLenBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3};
constexpr std::array<std::uint8_t, 29> kLenExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
// All 32 distance symbols are in use. The last one reaches 49153 + 16383 = 65536, exactly the
// window.
constexpr std::array<std::uint32_t, 32> kDistBase = {
    1,   2,   3,   4,   5,    7,    9,    13,   17,   25,   33,   49,    65,    97,    129,   193,
    257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::array<std::uint8_t, 32> kDistExtra = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                                     7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
// Order in which the code-length code lengths are stored.
constexpr std::array<std::uint8_t, 19> kClOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

Error damaged(std::string_view what) { return Error::message(fmt::format("damaged deflate64 data: {}", what)); }

// A canonical Huffman decoder: one primary table indexed by the next `primary` bits (codes are
// stored bit-reversed, least significant bit first) and second-level tables for longer codes.
class Huffman {
 public:
  // Entry: kind in bits 30-31 (0 invalid, 1 symbol, 2 link), length or sub-table bits in 16-23,
  // symbol or sub-table start in 0-15.
  static constexpr std::uint32_t kSymbol = 1u << 30;
  static constexpr std::uint32_t kLink = 2u << 30;

  // Builds the tables from one code length per symbol, 0 for an unused one. Returns false only for
  // too many codes; an incomplete set is accepted, and its gaps stay 0, which lookup() returns as
  // no such code.
  bool build(const std::uint8_t* lengths, int count, int primary) {
    primary_ = primary;
    std::array<int, 16> per_len{};
    int max_len = 0;
    for (int s = 0; s < count; ++s) {
      ++per_len[lengths[s]];
      if (lengths[s] > max_len) max_len = lengths[s];
    }
    per_len[0] = 0;
    // `left` is the number of codes of length l still free. Three codes of length 1 give 2 - 3 =
    // -1 and fail.
    int left = 1;
    for (int l = 1; l < 16; ++l) {
      left = (left << 1) - per_len[l];
      if (left < 0) return false;  // over-subscribed
    }
    std::array<std::uint32_t, 16> next{};
    // The first code of each length follows from the counts of the shorter ones: lengths 2, 2, 2,
    // 3, 3 give next[2] = 0 and next[3] = (0 + 3) << 1 = 6, thus the codes 00, 01, 10, 110, 111.
    std::uint32_t code = 0;
    for (int l = 1; l < 16; ++l) {
      code = (code + static_cast<std::uint32_t>(per_len[l - 1])) << 1;
      next[l] = code;
    }
    table_.assign(std::size_t{1} << primary, 0);
    const int sub = max_len > primary ? max_len - primary : 0;
    for (int s = 0; s < count; ++s) {
      const int l = lengths[s];
      if (l == 0) continue;
      std::uint32_t c = reverse(next[l]++, l);
      const std::uint32_t entry = kSymbol | (static_cast<std::uint32_t>(l) << 16) | static_cast<std::uint32_t>(s);
      if (l <= primary) {
        // The bits above a short code belong to what follows it, so each index ending in the code
        // gets the entry: with 10 primary bits, a 7-bit code fills 8 slots.
        for (std::uint32_t i = c; i < (1u << primary); i += 1u << l) table_[i] = entry;
        continue;
      }
      const std::uint32_t low = c & ((1u << primary) - 1);
      if ((table_[low] & kLink) == 0) {
        const auto start = static_cast<std::uint32_t>(table_.size());
        table_.resize(table_.size() + (std::size_t{1} << sub), 0);
        table_[low] = kLink | (static_cast<std::uint32_t>(sub) << 16) | start;
      }
      const std::uint32_t start = table_[low] & 0xFFFF;
      const int rest = l - primary;
      for (std::uint32_t i = c >> primary; i < (1u << sub); i += 1u << rest) table_[start + i] = entry;
    }
    mask_ = (1u << primary) - 1;
    return true;
  }

  // The entry for the next bits (at least 15 must be in `bits`); kind 0 means no such code.
  std::uint32_t lookup(std::uint64_t bits) const {
    std::uint32_t e = table_[bits & mask_];
    if ((e & kLink) != 0 && (e & kSymbol) == 0) {
      const std::uint32_t sub = (e >> 16) & 0xFF;
      // Sub-table entries carry the full code length too, so the caller drops the whole code with
      // one take().
      e = table_[(e & 0xFFFF) + ((bits >> primary_) & ((1u << sub) - 1))];
    }
    return e;
  }

 private:
  static std::uint32_t reverse(std::uint32_t code, int len) {
    std::uint32_t r = 0;
    for (int i = 0; i < len; ++i) {
      r = (r << 1) | (code & 1);
      code >>= 1;
    }
    return r;
  }

  std::vector<std::uint32_t> table_;
  std::uint32_t mask_ = 0;
  int primary_ = 0;
};

class Inflater {
 public:
  Inflater(const InflateSource& source, const InflateSink& sink, std::uint64_t max_output)
      : source_(source), sink_(sink), max_output_(max_output), out_(new std::uint8_t[kOutSize]) {}

  Result<std::uint64_t> run() {
    for (;;) {
      if (auto s = need(3); !s) return fail(s.error());
      const bool final_block = take(1) != 0;
      const auto type = take(2);
      Status s;
      if (type == 0) {
        s = stored_block();
      } else if (type == 1) {
        s = fixed_tables();
        if (s) s = codes();
      } else if (type == 2) {
        s = dynamic_tables();
        if (s) s = codes();
      } else {
        s = fail(damaged("invalid block type"));
      }
      if (!s) return fail(s.error());
      if (final_block) break;
    }
    // Padding bits are the last in the buffer, so fewer bits left than were padded means that some
    // were used as data.
    if (padded_ * 8 > count_) return fail(damaged("unexpected end of data"));
    if (auto s = flush(false); !s) return fail(s.error());
    return base_ + pos_;
  }

 private:
  std::uint32_t take(unsigned n) {
    const auto v = static_cast<std::uint32_t>(bits_ & ((std::uint64_t{1} << n) - 1));
    bits_ >>= n;
    count_ -= n;
    return v;
  }

  // Makes at least `n` (at most 56) bits available. Past the end of the input zero bits are added;
  // using any of them is reported as truncated data.
  Status need(unsigned n) {
    if (count_ >= n) return {};
    if constexpr (std::endian::native == std::endian::little) {
      if (end_ - in_ >= 8) {
        std::uint64_t v;
        std::memcpy(&v, in_, 8);
        // Eight bytes are ORed in, but only the whole bytes that fit are counted: with count_ =
        // 10, in_ moves (63 - 10) >> 3 = 6 bytes and count_ becomes 10 | 56 = 58. The bits above
        // count_ belong to the next byte and are ORed in again later with the same values.
        bits_ |= v << count_;
        in_ += (63 - count_) >> 3;
        count_ |= 56;
        return {};
      }
    }
    while (count_ <= 56) {
      if (in_ < end_) {
        bits_ |= static_cast<std::uint64_t>(*in_++) << count_;
        count_ += 8;
        continue;
      }
      if (!eof_) {
        // The old chunk is used up at this point, so the source may reuse its memory. After an
        // empty chunk the source is not asked again.
        auto chunk = source_();
        if (!chunk) return fail(chunk.error());
        if (chunk->empty()) {
          eof_ = true;
        } else {
          in_ = chunk->data();
          end_ = in_ + chunk->size();
        }
        continue;
      }
      if (padded_ * 8 > count_) return fail(damaged("unexpected end of data"));
      // Callers ask for the worst case, which the last codes of a valid stream may not fill, so
      // zeros stand in instead of an error.
      ++padded_;
      count_ += 8;
    }
    return {};
  }

  Status stored_block() {
    // Drops the rest of the current byte, as stored data starts on a byte boundary. count_ grows
    // by whole bytes, so its low three bits count exactly that rest.
    take(count_ & 7);
    if (auto s = need(32); !s) return s;
    const std::uint32_t len = take(16);
    const std::uint32_t nlen = take(16);
    // The second field is the complement of the first: length 5 comes with 0xFFFA.
    if (len != (~nlen & 0xFFFF)) return fail(damaged("stored block length check failed"));
    if (padded_ * 8 > count_) return fail(damaged("unexpected end of data"));
    std::uint32_t left = len;
    while (left > 0 && count_ >= 8 + padded_ * 8) {
      if (auto s = room(1); !s) return s;
      out_[pos_++] = static_cast<std::uint8_t>(take(8));
      --left;
    }
    // The fast refill may have put bits of the next input byte above `count_`; the copy below
    // takes that byte directly, so those bits must go.
    bits_ &= count_ == 0 ? 0 : (~std::uint64_t{0} >> (64 - count_));
    while (left > 0) {
      if (in_ == end_) {
        if (count_ > padded_ * 8 || eof_) return fail(damaged("unexpected end of data"));
        auto chunk = source_();
        if (!chunk) return fail(chunk.error());
        if (chunk->empty()) return fail(damaged("unexpected end of data"));
        in_ = chunk->data();
        end_ = in_ + chunk->size();
      }
      if (auto s = room(1); !s) return s;
      const std::size_t n = std::min<std::size_t>({left, static_cast<std::size_t>(end_ - in_), kFlushAt - pos_ + 1});
      std::memcpy(out_.get() + pos_, in_, n);
      pos_ += n;
      in_ += n;
      left -= static_cast<std::uint32_t>(n);
    }
    return {};
  }

  Status fixed_tables() {
    std::array<std::uint8_t, 288> lit{};
    for (int i = 0; i < 144; ++i) lit[i] = 8;
    for (int i = 144; i < 256; ++i) lit[i] = 9;
    for (int i = 256; i < 280; ++i) lit[i] = 7;
    for (int i = 280; i < 288; ++i) lit[i] = 8;
    std::array<std::uint8_t, 32> dist{};
    dist.fill(5);
    // Both sets are complete, so build() cannot fail. Symbols 286 and 287 only fill up the code;
    // codes() refuses them.
    lit_.build(lit.data(), 288, 10);
    dist_.build(dist.data(), 32, 8);
    return {};
  }

  Status dynamic_tables() {
    if (auto s = need(14); !s) return s;
    const int hlit = static_cast<int>(take(5)) + 257;
    const int hdist = static_cast<int>(take(5)) + 1;
    const int hclen = static_cast<int>(take(4)) + 4;
    if (hlit > 286) return fail(damaged("too many length or distance codes"));
    std::array<std::uint8_t, 19> cl{};
    for (int i = 0; i < hclen; ++i) {
      if (auto s = need(3); !s) return s;
      cl[kClOrder[i]] = static_cast<std::uint8_t>(take(3));
    }
    Huffman clh;
    if (!clh.build(cl.data(), 19, 7)) return fail(damaged("invalid code lengths set"));
    // The lengths of both alphabets form one run, so a repeat may pass from the literal lengths
    // into the distance lengths.
    std::array<std::uint8_t, 286 + 32> lengths{};
    int n = 0;
    while (n < hlit + hdist) {
      if (auto s = need(16); !s) return s;
      const std::uint32_t e = clh.lookup(bits_);
      if ((e & Huffman::kSymbol) == 0) return fail(damaged("invalid code lengths set"));
      take((e >> 16) & 0xFF);
      const std::uint32_t sym = e & 0xFFFF;
      if (sym < 16) {
        lengths[n++] = static_cast<std::uint8_t>(sym);
        continue;
      }
      std::uint8_t value = 0;
      int repeat = 0;
      if (sym == 16) {
        if (n == 0) return fail(damaged("invalid bit length repeat"));
        value = lengths[n - 1];
        repeat = 3 + static_cast<int>(take(2));
      } else if (sym == 17) {
        repeat = 3 + static_cast<int>(take(3));
      } else {
        // Symbols 17 and 18 repeat zeros; extra bits of 5 after symbol 18 give 11 + 5 = 16 of
        // them.
        repeat = 11 + static_cast<int>(take(7));
      }
      if (n + repeat > hlit + hdist) return fail(damaged("invalid bit length repeat"));
      for (int i = 0; i < repeat; ++i) lengths[n++] = value;
    }
    // Without a code for symbol 256 the block could never end.
    if (lengths[256] == 0) return fail(damaged("missing end-of-block code"));
    if (!lit_.build(lengths.data(), hlit, 10)) return fail(damaged("invalid literal/lengths set"));
    if (!dist_.build(lengths.data() + hlit, hdist, 8)) return fail(damaged("invalid distances set"));
    return {};
  }

  // Makes sure `n` more bytes fit, writing out and sliding the window when the buffer is full.
  Status room(std::size_t n) {
    if (pos_ + n <= kFlushAt + 1) return {};
    return flush(true);
  }

  Status flush(bool keep_window) {
    // Checked before the sink is called, so the sink never receives more than max_output_ bytes.
    if (base_ + pos_ > max_output_) return fail(damaged("more data than the entry declares"));
    if (pos_ > written_) {
      if (auto s = sink_(std::span<const std::uint8_t>(out_.get() + written_, pos_ - written_)); !s) return s;
    }
    written_ = pos_;
    if (keep_window && pos_ > kWindow) {
      // Keeps the last 64 KiB as the window. With pos_ = 1114112, 1048576 bytes are counted into
      // base_ and pos_ becomes 65536; written_ follows, so that the window is not sent twice.
      std::memmove(out_.get(), out_.get() + pos_ - kWindow, kWindow);
      base_ += pos_ - kWindow;
      pos_ = written_ = kWindow;
    }
    return {};
  }

  Status codes() {
    std::uint8_t* const out = out_.get();
    for (;;) {
      if (pos_ >= kFlushAt) {
        if (auto s = flush(true); !s) return s;
      }
      // A literal/length code takes up to 15 bits and its extra bits up to 16, 31 in all; the
      // distance below needs at most 15 + 14 = 29.
      if (count_ < 32) {
        if (auto s = need(32); !s) return s;
      }
      std::uint32_t e = lit_.lookup(bits_);
      if ((e & Huffman::kSymbol) == 0) return fail(damaged("invalid literal/length code"));
      take((e >> 16) & 0xFF);
      std::uint32_t sym = e & 0xFFFF;
      if (sym < 256) {
        out[pos_++] = static_cast<std::uint8_t>(sym);
        continue;
      }
      if (sym == 256) return {};
      sym -= 257;
      if (sym >= 29) return fail(damaged("invalid literal/length code"));
      const std::size_t len = kLenBase[sym] + take(kLenExtra[sym]);
      if (count_ < 29) {
        if (auto s = need(29); !s) return s;
      }
      e = dist_.lookup(bits_);
      if ((e & Huffman::kSymbol) == 0) return fail(damaged("invalid distance code"));
      take((e >> 16) & 0xFF);
      const std::uint32_t dsym = e & 0xFFFF;
      const std::size_t dist = kDistBase[dsym] + take(kDistExtra[dsym]);
      // base_ + pos_ is all output so far. After a slide at least 64 KiB precede pos_, so a
      // distance that passes, being at most 65536, never points before the buffer.
      if (dist > base_ + pos_) return fail(damaged("invalid distance too far back"));
      std::uint8_t* dst = out + pos_;
      const std::uint8_t* src = dst - dist;
      if (dist >= 8) {
        // Eight bytes at a time; the copy may run up to seven bytes past the match (buffer slack).
        for (std::size_t i = 0; i < len; i += 8) std::memcpy(dst + i, src + i, 8);
      } else if (dist == 1) {
        std::memset(dst, *src, len);
      } else {
        // The match may overlap its own output, so bytes just written are read again: distance 3
        // and length 6 after "abc" append "abcabc".
        for (std::size_t i = 0; i < len; ++i) dst[i] = src[i];
      }
      pos_ += len;
    }
  }

  const InflateSource& source_;
  const InflateSink& sink_;
  std::uint64_t max_output_;
  std::unique_ptr<std::uint8_t[]> out_;
  std::size_t pos_ = 0;      // next free byte of out_
  std::size_t written_ = 0;  // bytes of out_ already handed to the sink
  std::uint64_t base_ = 0;   // bytes slid out of out_ before index 0
  const std::uint8_t* in_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  bool eof_ = false;
  std::uint64_t bits_ = 0;
  unsigned count_ = 0;
  std::size_t padded_ = 0;  // zero bytes added past the end of the input
  Huffman lit_;
  Huffman dist_;
};

}  // namespace

// Returns the number of bytes produced; input past the final block is ignored. Errors from the
// source or the sink end the decoding and are passed on.
Result<std::uint64_t> inflate64(const InflateSource& source, const InflateSink& sink, std::uint64_t max_output) {
  Inflater inflater(source, sink, max_output);
  return inflater.run();
}

}  // namespace pellora::common
