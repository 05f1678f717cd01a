// Inflater for Deflate64 ("enhanced deflate", ZIP method 9): deflate with a 64 KiB window, length
// code 285 carrying 16 extra bits, and distance codes 30 and 31. No Debian library reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "pellora/common/error.h"

namespace pellora::common {

// Hands out the compressed bytes in pieces; an empty span means the input has ended.
using InflateSource = std::function<Result<std::span<const std::uint8_t>>()>;
// Takes the unpacked bytes in pieces, in order.
using InflateSink = std::function<Status(std::span<const std::uint8_t>)>;

// Unpacks one Deflate64 stream up to its final block. Fails with a Message error on damaged data, on
// input that ends before the final block, or when the output would exceed `max_output` bytes;
// errors of `source` and `sink` are passed on. Returns the number of bytes unpacked.
Result<std::uint64_t> inflate64(const InflateSource& source, const InflateSink& sink, std::uint64_t max_output);

}  // namespace pellora::common
