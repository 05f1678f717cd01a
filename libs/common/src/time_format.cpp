/*
 * Formats a wall-clock time as an RFC 3339 UTC timestamp whose fraction has zero, three, six or
 * nine digits, the fewest of these that lose nothing.
 */
#include "pellora/common/time_format.h"

#include <fmt/format.h>

namespace pellora::common {

WallTime system_now() {
  return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

std::string format_rfc3339(WallTime t, UtcSuffix suffix) {
  using namespace std::chrono;
  // floor rounds toward the past, so times before 1970 still give a non-negative in_day: -1 ns
  // becomes 1969-12-31T23:59:59.999999999.
  auto days_point = floor<days>(t);
  year_month_day ymd{days_point};
  auto in_day = t - days_point;
  auto secs = duration_cast<seconds>(in_day);
  long long nanos = (in_day - secs).count();
  hh_mm_ss<seconds> hms{secs};
  std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(ymd.year()),
                                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                                hms.hours().count(), hms.minutes().count(), hms.seconds().count());
  if (nanos != 0) {
    // 500,000,000 ns prints as .500, while 1,500,000 ns isn't a whole number of milliseconds times
    // a thousand microseconds lost, so its three-digit form .001 is avoided only when the
    // remainder is non-zero: 1,500 ns prints as .000001500.
    if (nanos % 1000000 == 0) {
      out += fmt::format(".{:03}", nanos / 1000000);
    } else if (nanos % 1000 == 0) {
      out += fmt::format(".{:06}", nanos / 1000);
    } else {
      out += fmt::format(".{:09}", nanos);
    }
  }
  out += suffix == UtcSuffix::Z ? "Z" : "+00:00";
  return out;
}

}  // namespace pellora::common
