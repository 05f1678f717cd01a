// Brings the core server's SQLite database up to date before the core starts.
#pragma once

#include <filesystem>

#include "progress.h"
#include "supervisor_error.h"

namespace pellora::supervisor {

// Applies the pending migrations of the migrations folder to the database under `data_dir`, sending
// its own progress texts.
Status run_migrations(const std::filesystem::path& data_dir, const ProgressSender& progress);

}  // namespace pellora::supervisor
