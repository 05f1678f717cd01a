// The supervisor's number settings, each held to a range it can work with. A value above its limit
// is used as the limit, and the supervisor's log says so once per value.
#pragma once

#include <cstdint>
#include <string_view>

namespace pellora::supervisor {

struct NumberSetting {
  std::string_view name;  // the PELLORA_ name; the older name is read too
  std::uint64_t fallback;
  std::uint64_t limit;
};

inline constexpr NumberSetting kLogMaxBytes{"PELLORA_LOG_MAX_BYTES", 10485760, std::uint64_t{1} << 40};
inline constexpr NumberSetting kLogMaxFiles{"PELLORA_LOG_MAX_FILES", 5, 100};
inline constexpr NumberSetting kCoreStartupTimeoutSeconds{"PELLORA_CORE_STARTUP_TIMEOUT_SECONDS", 20, 3600};
inline constexpr NumberSetting kRestartMaxFailures{"PELLORA_RESTART_MAX_FAILURES", 5, 1000};
inline constexpr NumberSetting kRestartWindowSeconds{"PELLORA_RESTART_WINDOW_SECONDS", 120, 86400};
inline constexpr NumberSetting kRestartMaxBackoffSeconds{"PELLORA_RESTART_MAX_BACKOFF_SECONDS", 30, 3600};

// The setting's value (env_u64 rules, then at most its limit). A value above the limit is logged as
// "{name}={value} is above its limit; using {limit}" (stream "stderr", severity "warn") the first time
// it is seen. Safe to call from log_event itself: the record is written before the call returns and
// never twice.
std::uint64_t number_setting(const NumberSetting& setting);

}  // namespace pellora::supervisor
