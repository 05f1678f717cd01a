// The supervisor's JSON-lines logs: its own records, rotation by size, and child output capture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "numeric_settings.h"
#include "pellora/common/json_strict.h"
#include "pellora/common/time_format.h"
#include "pellora/common/unique_fd.h"
#include "supervisor_error.h"

namespace pellora::supervisor {

// A child line longer than this is cut there and marked, so one runaway line cannot exhaust memory.
inline constexpr std::size_t kMaxChildLineBytes = 1 << 20;

struct LogSettings {
  std::uint64_t max_bytes = kLogMaxBytes.fallback;
  std::uint64_t max_files = kLogMaxFiles.fallback;
};

// PELLORA_LOG_MAX_BYTES and PELLORA_LOG_MAX_FILES (older names too), with their defaults and limits.
LogSettings log_settings_from_env();

// Sets the log folder once (LOG_DIR_CELL). Later calls are ignored.
void set_log_dir(const std::filesystem::path& dir);
// The folder log_event writes to: the cell, else PELLORA_LOG_DIR / VESSA_LOG_DIR, else "logs" under
// the install root, else "logs" under the working folder; none when even that cannot be found.
std::optional<std::filesystem::path> resolve_log_dir();

// Appends one record of the supervisor's own. Never fails towards the caller: any fault loses the record.
void log_event(std::string_view stream, std::string_view severity, std::string_view message,
               common::Json fields = common::Json::object());

// Shifts <name>.1.. up by one (dropping the oldest), moves <name> to <name>.1, creates an empty <name>.
// `max_files` is held to the setting's limit.
Status rotate_log_file(const std::filesystem::path& folder, std::string_view name, std::uint64_t max_files);

// Rotates every "*.log.jsonl" or "*.log" file at or over the size limit. Ignores every failure.
void rotate_oversized_logs(const std::filesystem::path& folder, const LogSettings& settings);

// One child output line as a compact record (without the line feed).
std::string normalize_child_log_line(std::string_view line, std::string_view component, std::string_view stream,
                                     std::string_view runtime_instance_id, std::uint32_t pid,
                                     const common::WallClock& clock = common::system_now);

struct PumpTarget {
  std::filesystem::path log_folder;
  std::string component;
  std::string stream;  // "stdout" or "stderr"
  std::string runtime_instance_id;
  std::uint32_t pid = 0;
  LogSettings settings;  // read once by whoever starts the pump, never from the pump's own thread
};

// Copies a child's output pipe line by line into its log file until end of stream. Owns and closes
// `pipe_fd`. Once `stop_fd` (when given; not owned) becomes readable or hangs up, what is already in
// the pipe is still logged (up to kMaxDrainBytes), then the pump ends as at end of stream.
// Fails (Io) on a write, rotation or read fault and on a line that is not UTF-8.
inline constexpr std::size_t kMaxDrainBytes = 1 << 20;
Status pump_child_output(const PumpTarget& target, int pipe_fd, int stop_fd = -1);

// Starts pump_child_output on a detached thread, which owns `pipe_fd` and `stop_fd` (the read end of
// the stop pipe); on failure the thread prints "failed to write {component} {stream} log: {err}" to
// standard error and reads the rest of the stream without logging it until its end or the stop.
void start_pump_thread(PumpTarget target, int pipe_fd, common::UniqueFd stop_fd);

// The supervisor's own process id, as logged.
std::uint32_t own_pid();

}  // namespace pellora::supervisor
