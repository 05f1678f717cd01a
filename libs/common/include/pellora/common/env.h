// Settings lookup in the process environment, with the fallback to the older "VESSA_" names.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace pellora::common {

enum class EnvLookupError { NotPresent, NotUnicode };

// "PELLORA_X" -> "VESSA_X", "VITE_PELLORA_X" -> "VITE_VESSA_X", anything else -> none.
std::optional<std::string> legacy_env_name(std::string_view name);

// The variable as raw bytes, or none when unset. A set-but-empty variable gives "".
std::optional<std::string> env_raw(std::string_view name);

// The variable as raw bytes, else its older name, else none. Only an unset name falls back.
std::optional<std::string> env_raw_with_legacy(std::string_view name);

// The variable as Unicode text; when unset or not valid UTF-8, the older name read the same way.
std::expected<std::string, EnvLookupError> env_var(std::string_view name);

// An unsigned decimal setting ("+" allowed once at the start, ASCII digits, at most 2^64-1);
// anything else, an unset variable included, gives `fallback`.
std::uint64_t env_u64(std::string_view name, std::uint64_t fallback);

// A number setting held to an upper limit: `value` is what to use; `requested` holds the number that
// was set when it lay above the limit (and `value` is the limit then).
struct CappedSetting {
  std::uint64_t value = 0;
  std::optional<std::uint64_t> requested;
};

// env_u64, then no more than `limit`.
CappedSetting env_u64_capped(std::string_view name, std::uint64_t fallback, std::uint64_t limit);

// The number rule of env_u64 applied to a text.
std::optional<std::uint64_t> parse_u64_setting(std::string_view text);

}  // namespace pellora::common
