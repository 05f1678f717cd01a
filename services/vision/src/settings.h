// The sidecar's settings: one immutable record read from the environment (and a .env file found
// upward from the working folder), with the older "VESSA_" names as fallback.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "pellora/common/error.h"

namespace pellora::vision {

using common::Result;
using common::Status;

inline constexpr std::string_view kVersion = "0.6.7";

struct Settings {
  std::string core_url;
  std::string service_id;
  // None when neither the variable nor its older twin is set.
  std::optional<std::string> service_secret;
  std::string transport;
  std::string provider;
  std::string camera_backend;
  std::string mode;
  double motion_fps = 0;
  double motion_enter_threshold = 0;
  double motion_exit_threshold = 0;
  std::int64_t motion_enter_frames = 0;
  std::int64_t motion_exit_frames = 0;
  double face_min_size_ratio = 0;
  double face_min_brightness = 0;
  double face_min_sharpness = 0;
  double face_match_threshold = 0;
  double face_ambiguity_margin = 0;
  double face_event_repeat_seconds = 0;
  std::string face_model_dir;
  std::string face_model_pack;
  bool gesture_enabled = false;
  double gesture_fps = 0;
  double gesture_min_confidence = 0;
  double gesture_event_repeat_seconds = 0;
  std::string gesture_model_path;
};

// The variable's text when set (also when empty), else its "VESSA_" twin when set, else `fallback`.
std::string env_value(std::string_view name, std::string_view fallback);

// A decimal number: optional sign, digits with an optional fraction, optional exponent, white space
// around it ignored. Fails, naming the variable, on anything else: empty text, "nan", "inf", hex,
// trailing characters, or a value too large for a double.
Result<double> parse_decimal_setting(std::string_view name, std::string_view text);

// A whole decimal number (optional sign, digits, white space around it ignored) that fits 64 bits.
// Fails, naming the variable, on a fraction, an exponent, empty text or overflow.
Result<std::int64_t> parse_whole_setting(std::string_view name, std::string_view text);

// Loads the .env file found upward from `start` into the environment, without overriding variables
// that are set. A file that is not owned by this user or root, or that group or others may write, is
// not loaded (one log line per path and process). A missing file changes nothing.
void load_dotenv(const std::filesystem::path& start);

// Loads the .env file from the working folder upward, then reads the 25 values in order. Fails on
// the first decimal or whole value that does not parse.
Result<Settings> load_settings();

}  // namespace pellora::vision
