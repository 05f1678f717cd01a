/*
 * Reads settings from the process environment, falling back to an older VESSA spelling of each
 * PELLORA name. Raw lookups return whatever bytes are set; env_var also demands valid UTF-8, and
 * the numeric readers build on it, replacing bad or absent text with a fallback.
 */
#include "pellora/common/env.h"

#include <cstdlib>

#include "pellora/common/utf8.h"

namespace pellora::common {

std::optional<std::string> legacy_env_name(std::string_view name) {
  constexpr std::string_view kVite = "VITE_PELLORA_";
  constexpr std::string_view kPlain = "PELLORA_";
  if (name.starts_with(kPlain)) return "VESSA_" + std::string(name.substr(kPlain.size()));
  if (name.starts_with(kVite)) return "VITE_VESSA_" + std::string(name.substr(kVite.size()));
  return std::nullopt;
}

std::optional<std::string> env_raw(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

std::optional<std::string> env_raw_with_legacy(std::string_view name) {
  // A variable that is set but empty still counts as found, so it hides the legacy name.
  if (auto v = env_raw(name)) return v;
  if (auto legacy = legacy_env_name(name)) return env_raw(*legacy);
  return std::nullopt;
}

namespace {
std::expected<std::string, EnvLookupError> read_unicode(std::string_view name) {
  auto v = env_raw(name);
  if (!v) return std::unexpected(EnvLookupError::NotPresent);
  if (!is_valid_utf8(*v)) return std::unexpected(EnvLookupError::NotUnicode);
  return *v;
}
}  // namespace

std::expected<std::string, EnvLookupError> env_var(std::string_view name) {
  auto first = read_unicode(name);
  if (first) return first;
  // Either failure of the current name, absent or not UTF-8, leads here, and the legacy lookup's
  // own error is then the one returned.
  if (auto legacy = legacy_env_name(name)) return read_unicode(*legacy);
  return first;
}

std::optional<std::uint64_t> parse_u64_setting(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, since unsigned arithmetic would wrap silently. With value
    // 1844674407370955161, digit 5 passes and gives UINT64_MAX, while digit 6 lowers the bound to
    // 1844674407370955160 and is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::uint64_t env_u64(std::string_view name, std::uint64_t fallback) {
  auto text = env_var(name);
  if (!text) return fallback;
  return parse_u64_setting(*text).value_or(fallback);
}

CappedSetting env_u64_capped(std::string_view name, std::uint64_t fallback, std::uint64_t limit) {
  const std::uint64_t value = env_u64(name, fallback);
  // The limit binds the fallback too. A value of 500 under a limit of 100 yields {100, 500}, so
  // the caller can report what was cut.
  if (value <= limit) return {value, std::nullopt};
  return {limit, value};
}

}  // namespace pellora::common
