/*
 * Drives one migration run from start to finish over a single connection. The database file is
 * located, or copied from the legacy one, and the sorted journal entries go through hash repair,
 * the pending list, a backup and the adoption test before any migration SQL runs. The order
 * matters, because the later steps rely on the rows the earlier ones have written. A run that is
 * not skipped succeeds only through the schema check, and a failing step ends it with that step's
 * error.
 */
#include "migrations/run_migrations.h"

#include <algorithm>

#include <fmt/format.h>

#include "log.h"
#include "migrations/journal.h"
#include "migrations/migration_connection.h"
#include "migrations/runner_steps.h"
#include "migrations/schema_checks.h"
#include "pellora/common/atomic_file.h"
#include "pellora/common/env.h"
#include "pellora/common/utf8.h"

namespace pellora::supervisor {
namespace fs = std::filesystem;
using common::Json;
using namespace migrations;

namespace {

std::string path_text(const fs::path& p) { return common::utf8_lossy(p.string()); }

// Percent offset of pending migration number i: 4 per migration, at most 45.
std::uint32_t step_offset(std::size_t i) { return i >= 12 ? 45 : static_cast<std::uint32_t>(4 * i); }

}  // namespace

Status run_migrations(const fs::path& data_dir, const ProgressSender& progress) {
  return run_migrations(data_dir, progress, common::system_now);
}

Status run_migrations(const fs::path& data_dir, const ProgressSender& progress, const common::WallClock& clock) {
  // Only the exact value "1" skips; "0" or "true" still migrates. The test comes first, so a
  // skipped run touches no file.
  if (auto skip = common::env_var("PELLORA_SKIP_MIGRATIONS"); skip && *skip == "1") {
    bootstrap_progress(progress, "Datenbank-Migration wird uebersprungen", 39);
    return {};
  }

  fs::path database_path = database_path_from_env(data_dir);
  // Must come before database_existed is read: a database just copied from the legacy file then
  // counts as existing and is backed up.
  if (auto s = copy_legacy_database(data_dir, database_path); !s) return s;

  std::error_code ec;
  fs::path working_dir = fs::current_path(ec);
  // An empty working directory makes migrations_dir_from_env skip its folder search, leaving the
  // environment variable as the one source.
  if (ec) working_dir.clear();
  auto migrations_dir = migrations_dir_from_env(working_dir);
  if (!migrations_dir) return fail(migrations_dir.error());

  bootstrap_progress(progress, "Datenbank-Migrationen werden gelesen", 39);

  fs::path journal_file = journal_path(*migrations_dir);
  // Tested before the connection is opened, since opening would create an empty database for a run
  // that cannot go on.
  if (!common::path_exists(journal_file)) {
    return fail(SupervisorError::message(fmt::format("migration journal missing: {}", path_text(journal_file))));
  }

  // Has to be read before MigrationConnection::open, which creates a missing file and would make
  // this true for new databases too.
  bool database_existed = common::path_exists(database_path);
  if (auto s = create_parent_folders(database_path); !s) return s;

  auto conn = MigrationConnection::open(database_path);
  if (!conn) return fail(conn.error());

  auto journal = read_migration_journal(journal_file);
  if (!journal) return fail(journal.error());
  auto entries = sort_journal_entries(std::move(journal->entries));

  // Repair comes before the pending list, so an entry whose hash it records is not listed and run
  // again.
  if (auto s = repair_migration_hashes(*conn, *migrations_dir, entries); !s) return s;

  auto pending = pending_migrations(*conn, *migrations_dir, entries);
  if (!pending) return fail(pending.error());

  if (database_existed && !pending->empty()) {
    auto backup = backup_database(*conn, database_path, clock);
    if (!backup) return fail(backup.error());
    Json tags = Json::array();
    for (const auto& m : *pending) tags.push_back(m.tag);
    log_event("stdout", "info", "pre-migration database backup created",
              Json{{"backupPath", path_text(*backup)},
                   {"databasePath", path_text(database_path)},
                   {"pendingMigrations", std::move(tags)}});
  }

  // Adoption records the entries without running them, so the pending list computed above must not
  // be executed afterwards.
  auto adopted = adopt_existing_database(*conn, *migrations_dir, entries);
  if (!adopted) return fail(adopted.error());
  if (*adopted) {
    bootstrap_progress(progress, "Vorhandene Datenbank wurde uebernommen", 40);
    return verify_schema(*conn, *migrations_dir);
  }

  if (auto s = conn->db().exec("PRAGMA foreign_keys = OFF"); !s) return s;
  for (std::size_t i = 0; i < pending->size(); ++i) {
    const PendingMigration& m = (*pending)[i];
    // The fourth migration (i = 3) gets p = 12 and reports 52, 54 and 55; from i = 12 on the texts
    // stay at 85, 87 and 88.
    std::uint32_t p = step_offset(i);
    bootstrap_progress_owned(progress, fmt::format("Migration {} wird geprueft", m.tag), 40 + p);
    bootstrap_progress_owned(progress, fmt::format("Migration {} wird ausgefuehrt", m.tag), 42 + p);
    // Asked right before each migration, not once for the whole list, so the answer includes what
    // the earlier ones have just created.
    auto reflected = migration_reflected_in_schema(*conn, m.sql);
    if (!reflected) return fail(reflected.error());
    if (*reflected) {
      if (auto s = conn->record_migration_hash(m.hash, m.created_at); !s) return s;
      log_event("stdout", "warn", "migration hash repaired from reflected schema",
                Json{{"hash", m.hash}, {"migration", m.tag}, {"reason", "schema_reflected_hash_missing"}});
      bootstrap_progress_owned(progress, fmt::format("Migration {} war bereits angewendet", m.tag), 43 + p);
    } else {
      if (auto s = apply_migration(*conn, m.sql, m.hash, m.created_at); !s) return s;
      bootstrap_progress_owned(progress, fmt::format("Migration {} ist fertig", m.tag), 43 + p);
    }
  }
  if (auto s = conn->db().exec("PRAGMA foreign_keys = ON"); !s) return s;

  return verify_schema(*conn, *migrations_dir);
}

}  // namespace pellora::supervisor
