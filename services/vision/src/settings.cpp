/*
 * Builds the Settings from environment variables, with defaults for those not set. load_settings
 * first lets load_dotenv copy the nearest .env file into the environment, because everything after
 * it reads only the environment. Texts are taken as they are; numbers go through a table whose
 * member pointers choose the decimal or the whole-number parser. A number that does not parse ends
 * the load with an error, while a refused .env file is logged and skipped. Since setenv must not
 * run beside other readers of the environment, load before starting threads that use it.
 */
#include "settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <set>
#include <variant>

#include <fmt/format.h>

#include "face_records.h"
#include "log.h"
#include "pellora/common/atomic_file.h"
#include "pellora/common/env.h"
#include "pellora/common/env_text.h"
#include "pellora/common/utf8.h"

namespace pellora::vision {
namespace fs = std::filesystem;
using common::Error;
using common::fail;

namespace {

// Plain ASCII, independent of the locale; the standard isdigit must not be given a negative char.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The text with surrounding white space removed, or none when it is not valid UTF-8.
std::optional<std::string_view> trimmed(std::string_view text) {
  if (!common::is_valid_utf8(text)) return std::nullopt;
  return common::trim_unicode_ws(text);
}

// At most 40 characters of a refused value, for the error text.
std::string shown(std::string_view text) {
  // The cut is made at 40 bytes and may split a multi-byte character, so the conversion to valid
  // UTF-8 comes after it.
  std::string out = common::utf8_lossy(text.substr(0, 40));
  if (text.size() > 40) out += "...";
  return out;
}

// Digits with an optional fraction and exponent (and an optional leading sign): the whole grammar
// of a decimal setting, checked before the conversion so that "nan", "inf" and hex never reach it.
bool is_decimal_text(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < t.size() && is_digit(t[i])) ++i, ++int_digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && is_digit(t[i])) ++i, ++frac_digits;
  }
  // Digits on one side of the point are enough: "5." and ".5" pass, "." and "+" do not.
  if (int_digits + frac_digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < t.size() && is_digit(t[i])) ++i, ++exp_digits;
    // An exponent mark needs digits after it, so "1e" and "1e+" are refused.
    if (exp_digits == 0) return false;
  }
  // Anything left over refuses the text: "1.5x" stops at the x.
  return i == t.size();
}

// .env paths already reported as refused, so each is logged once per process.
std::set<std::string>& refused_env_files() {
  static std::set<std::string> paths;
  return paths;
}

// Why a .env file must not be loaded, or none when it may be.
std::optional<std::string> unsafe_env_file(const fs::path& file) {
  struct stat st {};
  // stat follows symbolic links, so the owner and mode judged are those of the file linked to.
  if (::stat(file.c_str(), &st) != 0) return fmt::format("cannot inspect: {}", Error::from_errno(errno).text);
  // The file's values end up in this process's environment, so it must belong to the effective
  // user or to root.
  if (st.st_uid != ::geteuid() && st.st_uid != 0) return "owned by another user";
  // Mode 0644 passes; 0664 is refused for its group write bit.
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "writable by other users";
  return std::nullopt;
}

}  // namespace

std::string env_value(std::string_view name, std::string_view fallback) {
  if (auto v = common::env_raw_with_legacy(name)) return *v;
  return std::string(fallback);
}

Result<double> parse_decimal_setting(std::string_view name, std::string_view text) {
  auto t = trimmed(text);
  if (!t || !is_decimal_text(*t)) {
    return fail(Error::message(fmt::format("{}: not a decimal number: \"{}\"", name, shown(text))));
  }
  std::string_view digits = *t;
  // from_chars takes no leading plus. The grammar check has already refused a second sign, so
  // "+-1" cannot slip through here.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  double value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Underflow rounds to zero as any decimal reader does; overflow is refused.
    std::string copy(digits);
    // from_chars gives the same code for too large and too small and leaves value untouched.
    // strtod tells them apart: "1e400" becomes infinite and is refused, "1e-400" becomes 0 and is
    // kept.
    value = std::strtod(copy.c_str(), nullptr);
    if (std::isinf(value))
      return fail(Error::message(fmt::format("{}: decimal number out of range: \"{}\"", name, shown(text))));
  } else if (ec != std::errc() || end != digits.data() + digits.size()) {
    return fail(Error::message(fmt::format("{}: not a decimal number: \"{}\"", name, shown(text))));
  }
  return value;
}

Result<std::int64_t> parse_whole_setting(std::string_view name, std::string_view text) {
  auto t = trimmed(text);
  // Text that is not valid UTF-8 gives an empty view here and is refused below with the empty
  // text.
  std::string_view digits = t.value_or(std::string_view{});
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  bool ok = t && !digits.empty();
  for (char c : digits) ok = ok && is_digit(c);
  if (!ok) return fail(Error::message(fmt::format("{}: not a whole number: \"{}\"", name, shown(text))));
  // The minus goes back on before the conversion, because the smallest value,
  // -9223372036854775808, has no positive counterpart in 64 bits. A plus is dropped.
  std::string signed_digits = (negative ? "-" : "") + std::string(digits);
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(signed_digits.data(), signed_digits.data() + signed_digits.size(), value);
  // Only digits are left by now, so a failure here means the number does not fit.
  if (ec != std::errc() || end != signed_digits.data() + signed_digits.size()) {
    return fail(Error::message(fmt::format("{}: whole number out of range: \"{}\"", name, shown(text))));
  }
  return value;
}

void load_dotenv(const fs::path& start) {
  std::error_code ec;
  fs::path folder = fs::absolute(start, ec);
  if (ec) return;
  std::optional<fs::path> found;
  // Walks from the start folder up to the root: from /a/b it tries /a/b/.env, /a/.env and /.env.
  // The nearest file wins and files are not merged. A candidate that cannot be examined counts as
  // absent.
  for (fs::path dir = folder;; dir = dir.parent_path()) {
    fs::path candidate = dir / ".env";
    if (fs::is_regular_file(candidate, ec)) {
      found = candidate;
      break;
    }
    // The root is its own parent, which ends the walk.
    if (dir == dir.parent_path()) break;
  }
  if (!found) return;
  if (auto why = unsafe_env_file(*found)) {
    // insert reports whether the path was new, so a repeated load stays silent. A refused file
    // also ends the search: no .env further up is tried in its place.
    if (refused_env_files().insert(found->string()).second) {
      log_error("env file ignored", OrderedJson{{"path", common::utf8_lossy(found->string())}, {"reason", *why}});
    }
    return;
  }
  auto text = common::read_file_utf8(*found);
  if (!text) {
    if (refused_env_files().insert(found->string()).second) {
      log_error("env file ignored",
                OrderedJson{{"path", common::utf8_lossy(found->string())}, {"reason", text.error().text}});
    }
    return;
  }
  for (const auto& [key, value] : common::parse_env_text(*text)) {
    // Variables already set win over the file. A key with "=" in it is skipped, as setenv does not
    // accept one.
    if (key.find('=') != std::string::npos || common::env_raw(key)) continue;
    ::setenv(key.c_str(), value.c_str(), 0);
  }
}

namespace {

// The numeric settings in the order they are read (the first that does not parse is reported), with
// their defaults and the field each fills. An empty default is the face match threshold's, written
// from its one constant.
struct NumberSetting {
  std::string_view name;
  // Defaults are text and pass through the same parser as a user's value, so a whole-number field
  // needs "3", not "3.0".
  std::string_view fallback;
  // The alternative held here decides the parser as well as the field.
  std::variant<double Settings::*, std::int64_t Settings::*> field;
};

constexpr NumberSetting kNumberSettings[] = {
    {"PELLORA_VISION_MOTION_FPS", "0.5", &Settings::motion_fps},
    {"PELLORA_VISION_MOTION_ENTER_THRESHOLD", "0.04", &Settings::motion_enter_threshold},
    {"PELLORA_VISION_MOTION_EXIT_THRESHOLD", "0.015", &Settings::motion_exit_threshold},
    {"PELLORA_VISION_MOTION_ENTER_FRAMES", "3", &Settings::motion_enter_frames},
    {"PELLORA_VISION_MOTION_EXIT_FRAMES", "10", &Settings::motion_exit_frames},
    {"PELLORA_VISION_FACE_MIN_SIZE_RATIO", "0.08", &Settings::face_min_size_ratio},
    {"PELLORA_VISION_FACE_MIN_BRIGHTNESS", "35", &Settings::face_min_brightness},
    {"PELLORA_VISION_FACE_MIN_SHARPNESS", "20", &Settings::face_min_sharpness},
    {"PELLORA_VISION_FACE_MATCH_THRESHOLD", "", &Settings::face_match_threshold},
    {"PELLORA_VISION_FACE_AMBIGUITY_MARGIN", "0.04", &Settings::face_ambiguity_margin},
    {"PELLORA_VISION_FACE_EVENT_REPEAT_SECONDS", "10", &Settings::face_event_repeat_seconds},
    {"PELLORA_VISION_GESTURE_FPS", "5", &Settings::gesture_fps},
    {"PELLORA_VISION_GESTURE_MIN_CONFIDENCE", "0.65", &Settings::gesture_min_confidence},
    {"PELLORA_VISION_GESTURE_EVENT_REPEAT_SECONDS", "3", &Settings::gesture_event_repeat_seconds},
};

// Writes out only on success; the overload for whole numbers below does the same.
Status read_number(std::string_view name, std::string_view fallback, double& out) {
  auto v = parse_decimal_setting(name, env_value(name, fallback));
  if (!v) return fail(v.error());
  out = *v;
  return {};
}

Status read_number(std::string_view name, std::string_view fallback, std::int64_t& out) {
  auto v = parse_whole_setting(name, env_value(name, fallback));
  if (!v) return fail(v.error());
  out = *v;
  return {};
}

}  // namespace

Result<Settings> load_settings() {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  // Without a current folder the .env step is skipped, and the environment and the defaults still
  // apply.
  if (!ec) load_dotenv(cwd);

  Settings s;
  s.core_url = env_value("PELLORA_CORE_VISION_WS", "ws://127.0.0.1:4317/ws/vision");
  s.service_id = env_value("PELLORA_VISION_SERVICE_ID", "vision-kiosk");
  // Has no default and stays optional, so an unset secret can be told from a set one.
  s.service_secret = common::env_raw_with_legacy("PELLORA_VISION_SECRET");
  s.transport = env_value("PELLORA_VISION_TRANSPORT", "websocket");
  s.provider = env_value("PELLORA_VISION_PROVIDER", "mock");
  s.camera_backend = env_value("PELLORA_VISION_CAMERA_BACKEND", "auto");
  s.mode = env_value("PELLORA_VISION_MODE", "MOTION_ONLY");
  s.face_model_dir = env_value("PELLORA_VISION_FACE_MODEL_DIR", ".pellora-data/vision/models");
  s.face_model_pack = env_value("PELLORA_VISION_FACE_MODEL_PACK", "buffalo_m");
  // Only the exact text "1" turns gestures on; "true" and "yes" turn them off.
  s.gesture_enabled = env_value("PELLORA_VISION_GESTURE_ENABLED", "1") == "1";
  s.gesture_model_path = env_value("PELLORA_VISION_GESTURE_MODEL_PATH",
                                   ".pellora-data/vision/models/gesture_recognizer.task");
  // fmt writes the shortest text that reads back as the same number, so the detour through text
  // loses nothing. The string is declared outside the loop because fallback is only a view of it.
  const std::string match_threshold = fmt::format("{}", kDefaultFaceMatchThreshold);
  for (const NumberSetting& number : kNumberSettings) {
    const std::string_view fallback = number.fallback.empty() ? std::string_view(match_threshold) : number.fallback;
    // The type of s.*field, double or 64-bit integer, picks the read_number overload at compile
    // time for each alternative.
    Status read = std::visit([&](auto field) { return read_number(number.name, fallback, s.*field); }, number.field);
    if (!read) return fail(read.error());
  }
  return s;
}

}  // namespace pellora::vision
