// Wall-clock time as RFC 3339 text in UTC, and an injectable clock.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace pellora::common {

using WallTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

// How the UTC offset is written: "Z" (runtime files) or "+00:00" (log records).
enum class UtcSuffix { Z, PlusZero };

// YYYY-MM-DDTHH:MM:SS, then a fraction only when the sub-second part is not zero (3 digits for whole
// milliseconds, 6 for whole microseconds, 9 otherwise), then the suffix.
std::string format_rfc3339(WallTime t, UtcSuffix suffix);

// The clock used for wall-clock times; tests replace it.
using WallClock = std::function<WallTime()>;
WallTime system_now();

}  // namespace pellora::common
