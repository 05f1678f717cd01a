// The steps of a migration run that touch files and apply migrations: locating the database and
// the migrations folder, the legacy copy, the pending list, the backup and one migration's transaction.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "migrations/journal.h"
#include "migrations/migration_connection.h"
#include "pellora/common/time_format.h"

namespace pellora::supervisor::migrations {

struct PendingMigration {
  std::string tag;
  std::string hash;
  std::string sql;
  std::int64_t created_at = 0;
};

// PELLORA_DATABASE_PATH, else VESSA_DATABASE_PATH, else "pellora.db" in the data folder.
std::filesystem::path database_path_from_env(const std::filesystem::path& data_dir);

// PELLORA_MIGRATIONS_DIR, else VESSA_MIGRATIONS_DIR, else the nearest "apps/server/drizzle" with a
// journal found from `working_dir` upwards. Message error when none is found.
Result<std::filesystem::path> migrations_dir_from_env(const std::filesystem::path& working_dir);

// Creates the parent folder of `path` with all missing ancestors (nothing for a bare name). Io error.
Status create_parent_folders(const std::filesystem::path& path);

// When the database is missing and "vessa.db" exists in the data folder: copies it to
// "vessa.db.pre-pellora-rename" (when that is free) and to the database path. The copies go through
// SQLite's online backup, so commits still in the legacy write-ahead log come along, and each copy is
// written to a temporary name and renamed into place complete.
Status copy_legacy_database(const std::filesystem::path& data_dir, const std::filesystem::path& database_path);

// The entries whose SQL file hash has no row yet, in entry order.
Result<std::vector<PendingMigration>> pending_migrations(MigrationConnection& conn,
                                                         const std::filesystem::path& migrations_dir,
                                                         const std::vector<MigrationJournalEntry>& entries);

// The backup file name for a moment: "pre-migration-YYYYMMDDTHHMMSSZ-<uuid>.db".
std::string backup_file_name(common::WallTime now, const std::string& uuid);

// Writes a compacted copy of the main database into "backups" beside the database file with
// VACUUM main INTO, flushed to disk and renamed into place only when complete. Returns its path.
Result<std::filesystem::path> backup_database(MigrationConnection& conn, const std::filesystem::path& database_path,
                                              const common::WallClock& clock = common::system_now);

// Runs the migration's statements and inserts its row in one transaction: all of it or nothing.
// A statement that would begin, commit or roll back a transaction itself is refused.
Status apply_migration(MigrationConnection& conn, std::string_view sql, std::string_view hash, std::int64_t created_at);

}  // namespace pellora::supervisor::migrations
