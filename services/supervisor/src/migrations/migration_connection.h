// The runner's one database connection and the statements it prepares once and reuses.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "migrations/sqlite_handle.h"

namespace pellora::supervisor::migrations {

// The statement that creates the migrations table, exactly as it is recorded in sqlite_master.
extern const std::string_view kCreateMigrationsTable;

class MigrationConnection {
 public:
  // Opens (creating when missing) the database read-write with URI names allowed and a 5000 ms busy
  // timeout, switches it to the write-ahead log and creates the migrations table. Sqlite error else.
  static Result<MigrationConnection> open(const std::filesystem::path& database_path);

  // Wraps an already open connection (for tools and tests); runs nothing.
  explicit MigrationConnection(Database db) : db_(std::move(db)) {}

  Database& db() { return db_; }

  // INSERT INTO "__drizzle_migrations" ("hash", "created_at") VALUES (?1, ?2)
  Status insert_migration_row(std::string_view hash, std::int64_t created_at);
  // True when a row with this hash exists.
  Result<bool> migration_hash_exists(std::string_view hash);
  // BEGIN DEFERRED; insert the row; COMMIT. Rolled back on failure, and the first failure returned.
  Status record_migration_hash(std::string_view hash, std::int64_t created_at);
  // True when a row carries this created_at.
  Result<bool> created_at_exists(std::int64_t created_at);
  // Tables other than SQLite's own and the migrations table.
  Result<std::int64_t> user_table_count();
  // Rows of the migrations table.
  Result<std::int64_t> migration_row_count();
  // True when sqlite_master holds an object of this type ("table", "index") and exact name.
  Result<bool> sqlite_object_exists(std::string_view type, std::string_view name);
  // True when the table has a column whose name equals `column` byte for byte; false for a missing table.
  Result<bool> column_exists(std::string_view table, std::string_view column);

  // Runs ROLLBACK when a transaction is open, ignoring its own failure.
  void rollback_quietly();

 private:
  Result<Statement*> cached(std::optional<Statement>& slot, std::string_view sql);
  Result<std::int64_t> single_integer(std::optional<Statement>& slot, std::string_view sql);

  // Declared first so that it is closed after the statements below are finalized.
  Database db_;
  std::optional<Statement> insert_row_;
  std::optional<Statement> hash_exists_;
  std::optional<Statement> created_at_exists_;
  std::optional<Statement> user_table_count_;
  std::optional<Statement> row_count_;
  std::optional<Statement> object_exists_;
  std::optional<Statement> column_info_;
};

}  // namespace pellora::supervisor::migrations
