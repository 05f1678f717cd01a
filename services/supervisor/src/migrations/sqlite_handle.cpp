/*
 * Owns SQLite connections and prepared statements and turns result codes into errors that carry
 * SQLite's own text. A Database hands out Statements that keep its raw handle, so they should be
 * finalized before it is closed. The use of a Statement is bind, step until false, read columns
 * while a step has returned true, then reset before binding again. SQL without parameters or
 * wanted rows goes through exec.
 */
#include "migrations/sqlite_handle.h"

#include <utility>

#include <fmt/format.h>

#include "pellora/common/utf8.h"

namespace pellora::supervisor::migrations {

SupervisorError sqlite_error(sqlite3* db, int rc) {
  const char* msg = nullptr;
  // The handle's message describes its latest failed call, so it is used only when its code
  // matches rc. Otherwise the general text for rc is taken: code 5 becomes "database is locked
  // (sqlite error 5)".
  if (db && sqlite3_extended_errcode(db) == rc) msg = sqlite3_errmsg(db);
  if (!msg) msg = sqlite3_errstr(rc);
  return SupervisorError::sqlite(fmt::format("{} (sqlite error {})", msg, rc));
}

// The source is left with a null statement, which its destructor skips, so the statement is
// finalized once.
Statement::Statement(Statement&& o) noexcept : db_(o.db_), stmt_(std::exchange(o.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& o) noexcept {
  if (this != &o) {
    // The old statement is finalized at once, so assigning an empty Statement serves to end one
    // early.
    if (stmt_) sqlite3_finalize(stmt_);
    db_ = o.db_;
    stmt_ = std::exchange(o.stmt_, nullptr);
  }
  return *this;
}

Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

Status Statement::bind_text(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the view need not outlive this call. Parameter
  // indexes start at 1.
  int rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (rc != SQLITE_OK) return fail(sqlite_error(db_, rc));
  return {};
}

Status Statement::bind_int64(int index, std::int64_t value) {
  int rc = sqlite3_bind_int64(stmt_, index, value);
  if (rc != SQLITE_OK) return fail(sqlite_error(db_, rc));
  return {};
}

Result<bool> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return fail(sqlite_error(db_, sqlite3_extended_errcode(db_)));
}

// Resetting alone keeps the bound values, so they are cleared too and cannot leak into the next
// use. The reset's return code is ignored because it only repeats the failure of the last step.
void Statement::reset() {
  if (!stmt_) return;
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

bool Statement::column_is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::int64_t Statement::column_int64(int column) const { return sqlite3_column_int64(stmt_, column); }

// The view points into memory owned by the statement and ends with the next step, reset or
// finalize. NULL gives an empty view, so column_is_null is needed to tell it from empty text.
std::string_view Statement::column_text(int column) const {
  const unsigned char* p = sqlite3_column_text(stmt_, column);
  if (!p) return {};
  // The byte count is asked after column_text, so that it refers to the UTF-8 form.
  return {reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
}

Database::Database(Database&& o) noexcept : db_(std::exchange(o.db_, nullptr)) {}

Database& Database::operator=(Database&& o) noexcept {
  if (this != &o) {
    if (db_) sqlite3_close_v2(db_);
    db_ = std::exchange(o.db_, nullptr);
  }
  return *this;
}

Database::~Database() {
  // While statements are still open, sqlite3_close_v2 puts off the real close until the last of
  // them is finalized.
  if (db_) sqlite3_close_v2(db_);
}

Result<Database> Database::open(const std::filesystem::path& path, int flags) {
  const std::string& text = path.native();
  // SQLite takes a C string, so a NUL inside the path would cut it short and open a different
  // file.
  if (text.find('\0') != std::string::npos || !common::is_valid_utf8(text)) {
    return fail(SupervisorError::sqlite(
        fmt::format("database path {} is not valid Unicode text without NUL characters", common::utf8_lossy(text))));
  }
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(text.c_str(), &raw, flags, nullptr);
  Database db(raw);  // a handle comes back even on most failures and must be closed
  if (rc != SQLITE_OK) {
    // The error is read while db still holds the handle open. A null handle means SQLite could not
    // even allocate one, leaving only rc.
    auto err = raw ? sqlite_error(raw, sqlite3_extended_errcode(raw)) : sqlite_error(nullptr, rc);
    return fail(SupervisorError::sqlite(fmt::format("cannot open database {}: {}", text, err.text)));
  }
  return db;
}

Result<Statement> Database::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
  Statement owned(db_, stmt);
  if (rc != SQLITE_OK) return fail(sqlite_error(db_, sqlite3_extended_errcode(db_)));
  // Blank text or a lone comment compiles without error but yields no statement, which could not
  // be stepped.
  if (!stmt) return fail(SupervisorError::sqlite("empty SQL statement"));
  return owned;
}

// Compiles and finishes one statement before compiling the next, so an INSERT can use a table
// created earlier in the same text. Statements that ran before a failure are not undone here; that
// is up to the caller's transaction.
Status Database::exec(std::string_view sql) {
  const char* p = sql.data();
  const char* end = p + sql.size();
  while (p < end) {
    if (*p == '\0') return fail(SupervisorError::sqlite("SQL text holds a NUL byte"));
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_, p, static_cast<int>(end - p), &stmt, &tail);
    Statement owned(db_, stmt);
    if (rc != SQLITE_OK) return fail(sqlite_error(db_, sqlite3_extended_errcode(db_)));
    if (!tail || tail <= p) {
      // Nothing was consumed: only a NUL byte stops the parser before the end of the text.
      if (stmt == nullptr) return fail(SupervisorError::sqlite("SQL text holds a NUL byte"));
      tail = end;
    }
    // Null for trailing blanks or comments, which are passed over. Rows of a query are stepped
    // through and dropped.
    if (stmt) {
      for (;;) {
        auto row = owned.step();
        if (!row) return fail(row.error());
        if (!*row) break;
      }
    }
    p = tail;
  }
  return {};
}

// SQLite switches autocommit off for as long as an explicit transaction is open.
bool Database::in_transaction() const { return db_ && sqlite3_get_autocommit(db_) == 0; }

SupervisorError Database::last_error() const { return sqlite_error(db_, sqlite3_extended_errcode(db_)); }

}  // namespace pellora::supervisor::migrations
