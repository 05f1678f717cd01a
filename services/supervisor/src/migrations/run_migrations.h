// Brings the core server's SQLite database up to date before the core starts.
#pragma once

#include <filesystem>

#include "pellora/common/time_format.h"
#include "splash/progress.h"
#include "supervisor_error.h"

namespace pellora::supervisor {

// Applies the pending migrations of the migrations folder to the database under `data_dir`, sending
// its own progress texts from 39 % upward. Each migration commits together with its row or not at
// all, and an existing database is copied to "backups" before the first pending migration runs.
// On failure the migrations committed before the failing one stay applied; the error is returned.
Status run_migrations(const std::filesystem::path& data_dir, const ProgressSender& progress);

// The same with the clock that names backup files.
Status run_migrations(const std::filesystem::path& data_dir, const ProgressSender& progress,
                      const common::WallClock& clock);

}  // namespace pellora::supervisor
