// The clocks and the sleep of the supervision code, replaceable in tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "pellora/common/time_format.h"

namespace pellora::supervisor {

using MonoTime = std::chrono::steady_clock::time_point;

struct Clocks {
  std::function<MonoTime()> mono = [] { return std::chrono::steady_clock::now(); };
  common::WallClock wall = common::system_now;
  std::function<void(std::chrono::milliseconds)> sleep = [](std::chrono::milliseconds d) {
    std::this_thread::sleep_for(d);
  };
};

// A setting in whole seconds as a duration, limited to about 31 years so that adding it to a
// monotonic instant (or comparing it with a nanosecond duration) can never overflow.
inline std::chrono::seconds saturating_seconds(std::uint64_t seconds) {
  constexpr std::uint64_t kLimit = 1'000'000'000;
  return std::chrono::seconds(static_cast<std::int64_t>(seconds < kLimit ? seconds : kLimit));
}

}  // namespace pellora::supervisor
