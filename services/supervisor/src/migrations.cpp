/*
 * Logs one warning and returns success, so a caller carries on with no migration applied.
 */
#include "migrations.h"

#include "log.h"

namespace pellora::supervisor {

Status run_migrations(const std::filesystem::path&, const ProgressSender&) {
  log_event("stdout", "warn", "database migrations are not built into this supervisor yet; skipped");
  return {};
}

}  // namespace pellora::supervisor
