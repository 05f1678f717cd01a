// The request files other programs leave in the runtime folder: their records, strict reading,
// the notices printed for them, and the failed names they are moved to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "supervisor_error.h"

namespace pellora::supervisor {

struct RestartRequest {
  std::string requested_at;
  std::string reason;
  std::optional<std::string> target_version;
};

struct ShutdownRequest {
  std::string request_id;
  std::string requested_at;
  std::string actor_user_id;
  std::string family_id;
  std::string reason;
};

struct ApplyUpdateRequest {
  std::string mode;
  std::string archive_path;
  std::string target_version;
  std::string requested_at;
  std::optional<std::uint32_t> supervisor_pid;
};

// The most a request file may hold.
inline constexpr std::size_t kMaxRequestFileBytes = std::size_t{64} * 1024;

// True when something stands at the path (a folder, a link or a FIFO counts too: it is then read,
// refused and moved to the failed name).
bool request_present(const std::filesystem::path& path);

// Each reader: Io error naming the reason for a link, anything but a regular file, a file over
// kMaxRequestFileBytes, an unreadable or non-UTF-8 file; Json error (with the reader's position)
// for anything but one object with the required keys of the right types, or a key given twice.
Result<RestartRequest> read_restart_request(const std::filesystem::path& path);
Result<ShutdownRequest> read_shutdown_request(const std::filesystem::path& path);
Result<ApplyUpdateRequest> read_apply_update_request(const std::filesystem::path& path);

// "runtime restart requested: reason=…, target=None|Some(\"…\"), requested_at=…"
std::string restart_notice(const RestartRequest& r);
// "runtime shutdown requested: request_id=…, reason=…, requested_at=…, actor=…"
std::string shutdown_notice(const ShutdownRequest& r);

// "<name>.json" -> "<name>.failed.json" in the same folder.
std::filesystem::path failed_request_path(const std::filesystem::path& request);

// Moves a request that could not be handled to its failed name, replacing an older one; a failure to
// move it is ignored.
void move_to_failed(const std::filesystem::path& request);

}  // namespace pellora::supervisor
