// Owned SQLite connections and prepared statements: closed and finalized when they go out of scope.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "supervisor_error.h"

namespace pellora::supervisor::migrations {

// One prepared statement. Parameters are numbered from 1, columns from 0.
class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Statement(Statement&& o) noexcept;
  Statement& operator=(Statement&& o) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  Status bind_text(int index, std::string_view text);
  Status bind_int64(int index, std::int64_t value);
  // Steps once: true when a row is available, false when the statement is done; Sqlite error else.
  Result<bool> step();
  // Makes the statement ready to run again and clears its bindings.
  void reset();

  int column_count() const;
  bool column_is_null(int column) const;
  std::int64_t column_int64(int column) const;
  // The column's bytes as SQLite holds them (empty for NULL).
  std::string_view column_text(int column) const;

  explicit operator bool() const { return stmt_ != nullptr; }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// Resets a statement when the scope ends, so a cached statement never keeps a read open.
class StatementUse {
 public:
  explicit StatementUse(Statement& s) : s_(s) {}
  ~StatementUse() { s_.reset(); }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;

 private:
  Statement& s_;
};

// One open connection.
class Database {
 public:
  Database() = default;
  Database(Database&& o) noexcept;
  Database& operator=(Database&& o) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  // Opens `path` with sqlite3_open_v2 and `flags`. The path must be UTF-8 without NUL bytes.
  // Sqlite error naming the path on failure.
  static Result<Database> open(const std::filesystem::path& path, int flags);

  // Prepares one statement; the text must hold exactly one statement (trailing white space allowed).
  Result<Statement> prepare(std::string_view sql);

  // Runs every statement of `sql` in text order, discarding rows. Stops at the first failure, and
  // refuses a text with a NUL byte (SQLite would silently ignore what follows it).
  Status exec(std::string_view sql);

  // True while an explicit transaction is open.
  bool in_transaction() const;

  // The connection's last error as an Sqlite error: its message and extended result code.
  SupervisorError last_error() const;

  sqlite3* handle() const { return db_; }

 private:
  explicit Database(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

// An Sqlite error from a result code, with the connection's message when there is one.
SupervisorError sqlite_error(sqlite3* db, int rc);

}  // namespace pellora::supervisor::migrations
