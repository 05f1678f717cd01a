// The supervisor's side of the apply-update request: it checks the request, hands the overlay job to
// the helper (pellora-apply-update) in a job file and starts the helper detached. The helper's side
// is overlay_run.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "paths.h"
#include "supervisor_error.h"

namespace pellora::supervisor {

// Everything the overlay needs, handed over in a job file beside the request: values travel as
// data, never as program text.
struct OverlayJob {
  std::filesystem::path install_root;
  std::filesystem::path archive_path;
  std::filesystem::path launcher_path;  // the supervisor program to start again
  std::filesystem::path request_path;
  std::filesystem::path runtime_dir;
  std::string target_version;
  std::uint32_t supervisor_pid = 0;  // 0: do not wait
};

inline constexpr const char* kOverlayJobFileName = "apply-update.job.json";
inline constexpr const char* kOverlayProgramName = "pellora-apply-update";

// The Message "failed to start apply update process: {err}".
SupervisorError apply_update_spawn_error(const SupervisorError& err);

// Starts a program fully detached (own session, not a child of the supervisor, outside the children's
// process groups and their keeper), with standard streams on /dev/null. Io error when it cannot start.
using DetachedStarter =
    std::function<Status(const std::filesystem::path& program, const std::vector<std::string>& args)>;
Status start_detached(const std::filesystem::path& program, const std::vector<std::string>& args);

// Checks the request, writes the job file into the runtime folder and starts the overlay helper that
// lies beside the supervisor's program file. Nothing is stopped or written before the checks pass.
Status handle_apply_update_request(const SupervisorPaths& paths, const DetachedStarter& starter = start_detached);

// Job file reading and writing (two-space JSON).
Status write_overlay_job(const std::filesystem::path& file, const OverlayJob& job);
Result<OverlayJob> read_overlay_job(const std::filesystem::path& file);

}  // namespace pellora::supervisor
