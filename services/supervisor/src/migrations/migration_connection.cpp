/*
 * Keeps the record of applied migrations in SQLite and answers questions about the schema. Opening
 * sets up the connection and creates the bookkeeping table before an object is handed out, so
 * later queries can count on that table. The methods share one connection and a set of statements
 * that are prepared on first use and then kept. A lookup binds its values, steps once or more and
 * returns the answer or the SQLite error.
 */
#include "migrations/migration_connection.h"

namespace pellora::supervisor::migrations {

// IF NOT EXISTS lets this run at every open without touching rows already recorded.
const std::string_view kCreateMigrationsTable = "\n"
                                                "        CREATE TABLE IF NOT EXISTS \"__drizzle_migrations\" (\n"
                                                "          id SERIAL PRIMARY KEY,\n"
                                                "          hash text NOT NULL,\n"
                                                "          created_at numeric\n"
                                                "        );\n"
                                                "        ";

Result<MigrationConnection> MigrationConnection::open(const std::filesystem::path& database_path) {
  // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use it at
  // once. EXRESCODE makes even a failure of the open itself report an extended code.
  auto db = Database::open(database_path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                                              SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE);
  if (!db) return fail(db.error());
  // Set before the switch to WAL, which may need a lock: with another process holding it, SQLite
  // retries for up to 5000 ms instead of failing at once.
  if (int rc = sqlite3_busy_timeout(db->handle(), 5000); rc != SQLITE_OK) return fail(sqlite_error(db->handle(), rc));
  if (auto s = db->exec("PRAGMA journal_mode = WAL"); !s) return fail(s.error());
  if (auto s = db->exec("PRAGMA busy_timeout = 5000"); !s) return fail(s.error());
  if (auto s = db->exec(kCreateMigrationsTable); !s) return fail(s.error());
  return MigrationConnection(std::move(*db));
}

// Once the slot is filled, `sql` is no longer looked at, so a slot must always be used with the
// same text. A failed prepare leaves it empty and the next call tries again. The pointer refers
// into the slot and is valid only as long as its content stays in place.
Result<Statement*> MigrationConnection::cached(std::optional<Statement>& slot, std::string_view sql) {
  if (!slot) {
    auto stmt = db_.prepare(sql);
    if (!stmt) return fail(stmt.error());
    slot = std::move(*stmt);
  }
  return &*slot;
}

// Opens no transaction of its own: the row joins the caller's if one is open, and otherwise
// commits by itself. Recording the same hash twice gives two rows, as the table has no unique rule
// for it.
Status MigrationConnection::insert_migration_row(std::string_view hash, std::int64_t created_at) {
  auto stmt = cached(insert_row_, R"(INSERT INTO "__drizzle_migrations" ("hash", "created_at") VALUES (?1, ?2))");
  if (!stmt) return fail(stmt.error());
  StatementUse use(**stmt);
  if (auto s = (*stmt)->bind_text(1, hash); !s) return s;
  if (auto s = (*stmt)->bind_int64(2, created_at); !s) return s;
  auto r = (*stmt)->step();
  if (!r) return fail(r.error());
  return {};
}

Result<bool> MigrationConnection::migration_hash_exists(std::string_view hash) {
  auto stmt = cached(hash_exists_, R"(SELECT 1 FROM "__drizzle_migrations" WHERE hash = ?1 LIMIT 1)");
  if (!stmt) return fail(stmt.error());
  StatementUse use(**stmt);
  if (auto s = (*stmt)->bind_text(1, hash); !s) return fail(s.error());
  return (*stmt)->step();
}

Status MigrationConnection::record_migration_hash(std::string_view hash, std::int64_t created_at) {
  // SQLite does not nest BEGIN, so this fails inside an open transaction; returning here, before
  // any rollback, leaves that outer transaction alone.
  if (auto s = db_.exec("BEGIN DEFERRED"); !s) return s;
  auto s = insert_migration_row(hash, created_at);
  if (s) s = db_.exec("COMMIT");
  // Covers a failed insert and a failed COMMIT, which can leave the transaction open. `s` still
  // holds the first error.
  if (!s) rollback_quietly();
  return s;
}

Result<bool> MigrationConnection::created_at_exists(std::int64_t created_at) {
  auto stmt = cached(created_at_exists_, R"(SELECT 1 FROM "__drizzle_migrations" WHERE created_at = ?1 LIMIT 1)");
  if (!stmt) return fail(stmt.error());
  StatementUse use(**stmt);
  if (auto s = (*stmt)->bind_int64(1, created_at); !s) return fail(s.error());
  return (*stmt)->step();
}

Result<std::int64_t> MigrationConnection::single_integer(std::optional<Statement>& slot, std::string_view sql) {
  auto stmt = cached(slot, sql);
  if (!stmt) return fail(stmt.error());
  StatementUse use(**stmt);
  auto row = (*stmt)->step();
  if (!row) return fail(row.error());
  if (!*row) return fail(SupervisorError::sqlite("count query returned no row"));
  return (*stmt)->column_int64(0);
}

// Views and indexes do not count. A database with users, posts, sqlite_sequence and the
// bookkeeping table gives 2.
Result<std::int64_t> MigrationConnection::user_table_count() {
  return single_integer(user_table_count_, R"(
      SELECT COUNT(*)
      FROM sqlite_master
      WHERE type = 'table'
        AND name NOT LIKE 'sqlite_%'
        AND name != '__drizzle_migrations'
    )");
}

Result<std::int64_t> MigrationConnection::migration_row_count() {
  return single_integer(row_count_, R"(SELECT COUNT(*) FROM "__drizzle_migrations")");
}

Result<bool> MigrationConnection::sqlite_object_exists(std::string_view type, std::string_view name) {
  auto stmt = cached(object_exists_, "SELECT 1 FROM sqlite_master WHERE type = ?1 AND name = ?2 LIMIT 1");
  if (!stmt) return fail(stmt.error());
  StatementUse use(**stmt);
  if (auto s = (*stmt)->bind_text(1, type); !s) return fail(s.error());
  if (auto s = (*stmt)->bind_text(2, name); !s) return fail(s.error());
  return (*stmt)->step();
}

Result<bool> MigrationConnection::column_exists(std::string_view table, std::string_view column) {
  // The table name is bound as a value, never pasted into the statement text, so no name taken
  // from a migration or a snapshot can change what runs.
  auto stmt = cached(column_info_, "SELECT name FROM pragma_table_info(?1)");
  if (!stmt) return fail(stmt.error());
  StatementUse use(**stmt);
  if (auto s = (*stmt)->bind_text(1, table); !s) return fail(s.error());
  for (;;) {
    auto row = (*stmt)->step();
    if (!row) return fail(row.error());
    // An unknown table yields no rows, so the answer is false and not an error.
    if (!*row) return false;
    if ((*stmt)->column_text(0) == column) return true;
  }
}

// Some errors make SQLite roll back by itself, and a second ROLLBACK would then fail, hence the
// test. Its result is dropped so that the caller reports the original error.
void MigrationConnection::rollback_quietly() {
  if (db_.in_transaction()) (void)db_.exec("ROLLBACK");
}

}  // namespace pellora::supervisor::migrations
