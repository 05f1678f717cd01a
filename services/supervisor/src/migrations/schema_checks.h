// Coping with databases and migration files that do not follow the hash rule exactly: hash repair,
// adoption of existing databases, the already-in-schema test, and the schema check against the
// newest snapshot.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "migrations/journal.h"
#include "migrations/migration_connection.h"

namespace pellora::supervisor::migrations {

// For each entry whose file hash has no row while a row carries its `when`: records the new hash
// (committed by itself) and logs a warning. Every entry's file is read.
Status repair_migration_hashes(MigrationConnection& conn, const std::filesystem::path& migrations_dir,
                               const std::vector<MigrationJournalEntry>& entries);

// A database with tables of its own and an empty migrations table: records every entry as applied in
// one transaction (all rows or none) and returns true. False when it is no case for adoption.
Result<bool> adopt_existing_database(MigrationConnection& conn, const std::filesystem::path& migrations_dir,
                                     const std::vector<MigrationJournalEntry>& entries);

// True when every statement of `sql` creates a table or an index, or adds a column, that already
// exists (names in backquotes only). False for a text without statements.
Result<bool> migration_reflected_in_schema(MigrationConnection& conn, std::string_view sql);

// The snapshot with the greatest number in `meta_dir` ("<number>_snapshot.json", the number at most
// 4294967295, "+" allowed once), none when there is none. Io error when the folder cannot be listed.
Result<std::optional<std::filesystem::path>> newest_snapshot(const std::filesystem::path& meta_dir);

// Every table, column and index named by the newest snapshot must exist. Success without a "meta"
// folder or snapshot; Message "schema verification failed: missing ..." at the first missing object.
Status verify_schema(MigrationConnection& conn, const std::filesystem::path& migrations_dir);

}  // namespace pellora::supervisor::migrations
