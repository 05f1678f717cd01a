// Files written so that readers see either the old content or the new one, never a mix.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "pellora/common/error.h"
#include "pellora/common/json_strict.h"

namespace pellora::common {

// Writes `bytes` to a new temporary file beside `target` (`tmp_path`, or "<target>.tmp" when empty;
// whatever stands at that name is removed first, a link is never followed), fsyncs it, renames it over `target` and
// fsyncs the folder. On failure the target is untouched and the temporary file is removed. Fails with an Io error
// naming the path. With `mode`, the file gets exactly these permission bits before any byte is written (umask not
// applied).
Status write_file_atomic(const std::filesystem::path& target, std::string_view bytes,
                         const std::filesystem::path& tmp_path = {}, std::optional<unsigned> mode = std::nullopt);

// JSON with two-space indentation, written atomically; `trailing_newline` adds one closing line feed.
Status write_json_atomic(const std::filesystem::path& target, const OrderedJson& value, bool trailing_newline,
                         const std::filesystem::path& tmp_path = {}, std::optional<unsigned> mode = std::nullopt);
Status write_json_atomic(const std::filesystem::path& target, const Json& value, bool trailing_newline,
                         const std::filesystem::path& tmp_path = {});

// Reads a whole file. Io error naming the path on failure.
Result<std::string> read_file(const std::filesystem::path& path);
// Reads a whole file that must be valid UTF-8. Io error ("stream did not contain valid UTF-8") else.
Result<std::string> read_file_utf8(const std::filesystem::path& path);

// Reads a whole file that other programs leave for this one: opened without following a link at the
// last step and without waiting (a FIFO or a device never blocks), it must be a regular file of at
// most `max_bytes` holding valid UTF-8. Io error naming the path and the reason otherwise.
Result<std::string> read_regular_file_utf8(const std::filesystem::path& path, std::size_t max_bytes);

// Writes all of `bytes` to the open descriptor. Io error naming `shown` on failure.
Status write_all(int fd, std::string_view bytes, const std::filesystem::path& shown);
// Reads the open descriptor to its end. Io error naming `shown` on failure.
Result<std::string> read_all(int fd, const std::filesystem::path& shown);
// Copies every byte from the open descriptor `from` to `to`. Io error naming `shown` on failure.
Status copy_all(int from, int to, const std::filesystem::path& shown);

// True when the path's metadata can be read (following links).
bool path_exists(const std::filesystem::path& path);

}  // namespace pellora::common
