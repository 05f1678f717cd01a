/*
 * Compares migration files, the migrations table and the real schema, and brings the table into
 * line where they disagree. Repair and adoption only add rows to the migrations table and run no
 * migration SQL. The reflected test and the snapshot check only read the schema, by object and
 * column names and not by types or definitions. Files are hashed from their raw bytes, as in the
 * pending list, so that rows written here are found there.
 */
#include "migrations/schema_checks.h"

#include <limits>
#include <string>

#include <fmt/format.h>

#include "log.h"
#include "pellora/common/atomic_file.h"
#include "pellora/common/json_strict.h"
#include "pellora/common/sha256.h"
#include "pellora/common/utf8.h"

namespace pellora::supervisor::migrations {
namespace fs = std::filesystem;
using common::Json;

Status repair_migration_hashes(MigrationConnection& conn, const fs::path& migrations_dir,
                               const std::vector<MigrationJournalEntry>& entries) {
  for (const auto& entry : entries) {
    auto bytes = read_migration_file(migration_sql_path(migrations_dir, entry));
    if (!bytes) return fail(bytes.error());
    std::string hash = common::sha256_hex(*bytes);
    auto known = conn.migration_hash_exists(hash);
    if (!known) return fail(known.error());
    if (*known) continue;
    // The entry's timestamp is the second key. If the table holds hash A with created_at 100 and
    // the file now hashes to B under the same `when`, B is missing but 100 is found, so (B, 100)
    // is added and A's row stays. With neither found, the entry is left for the pending list.
    auto dated = conn.created_at_exists(entry.when);
    if (!dated) return fail(dated.error());
    if (!*dated) continue;
    // This opens and commits its own transaction, so repair must not be called inside another one.
    // Repairs made before a later failure stay.
    if (auto s = conn.record_migration_hash(hash, entry.when); !s) return s;
    log_event("stdout", "warn", "migration hash repaired from matching journal timestamp",
              Json{{"createdAt", entry.when},
                   {"hash", hash},
                   {"migration", entry.tag},
                   {"reason", "journal_timestamp_present_hash_changed"}});
  }
  return {};
}

Result<bool> adopt_existing_database(MigrationConnection& conn, const fs::path& migrations_dir,
                                     const std::vector<MigrationJournalEntry>& entries) {
  auto tables = conn.user_table_count();
  if (!tables) return fail(tables.error());
  // Without user tables the database is new and its migrations really have to run.
  if (*tables == 0) return false;
  auto rows = conn.migration_row_count();
  if (!rows) return fail(rows.error());
  // A single recorded row shows that the database is already tracked, so the normal pending list
  // applies.
  if (*rows > 0) return false;

  if (auto s = conn.db().exec("BEGIN DEFERRED"); !s) return fail(s.error());
  // Files are read while the transaction is open; if the third one cannot be read, the two rows
  // already inserted are rolled back with it.
  auto record_all = [&]() -> Status {
    for (const auto& entry : entries) {
      auto bytes = read_migration_file(migration_sql_path(migrations_dir, entry));
      if (!bytes) return fail(bytes.error());
      if (auto s = conn.insert_migration_row(common::sha256_hex(*bytes), entry.when); !s) return s;
    }
    return conn.db().exec("COMMIT");
  };
  if (auto s = record_all(); !s) {
    conn.rollback_quietly();
    return fail(s.error());
  }
  return true;
}

namespace {

// The texts between the 1st and 2nd backquote, the 3rd and 4th, ...; a last unpaired backquote
// still gives the text after it.
std::vector<std::string_view> backquoted_identifiers(std::string_view statement) {
  std::vector<std::string_view> ids;
  std::size_t piece = 0, start = 0;
  for (;;) {
    std::size_t at = statement.find('`', start);
    // Odd pieces lie inside backquotes. ALTER TABLE `a` ADD `b` text splits into five pieces, of
    // which numbers 1 and 3, a and b, are kept.
    if (piece % 2 == 1) ids.push_back(statement.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
    ++piece;
  }
  return ids;
}

}  // namespace

// The answer leans towards false: true makes the caller record the migration without running it,
// so a statement whose effect cannot be looked up settles it as false.
Result<bool> migration_reflected_in_schema(MigrationConnection& conn, std::string_view sql) {
  auto statements = split_migration_statements(sql);
  if (statements.empty()) return false;
  for (std::string_view statement : statements) {
    // Lower case serves only to recognise the keywords. The names are cut from the original
    // statement, because the lookups compare them exactly.
    std::string lower = common::ascii_lower(statement);
    auto ids = backquoted_identifiers(statement);
    Result<bool> present = false;
    if (lower.starts_with("create table")) {
      // Without a backquoted name there is nothing to look up.
      if (ids.empty()) return false;
      present = conn.sqlite_object_exists("table", ids[0]);
    } else if (lower.starts_with("create unique index") || lower.starts_with("create index")) {
      if (ids.empty()) return false;
      present = conn.sqlite_object_exists("index", ids[0]);
    } else if (lower.starts_with("alter table") && lower.find(" add ") != std::string::npos) {
      // Needs two names, the table first and the new column second.
      if (ids.size() < 2) return false;
      present = conn.column_exists(ids[0], ids[1]);
    } else {
      // Statements such as UPDATE, DROP or INSERT have no object whose existence would show that
      // they ran.
      return false;
    }
    if (!present) return fail(present.error());
    // One missing object is enough; the caller then runs the whole migration.
    if (!*present) return false;
  }
  return true;
}

namespace {

constexpr std::string_view kSnapshotSuffix = "_snapshot.json";

// The number of a snapshot file name, or none for a name that is no snapshot.
std::optional<std::uint32_t> snapshot_number(std::string_view name) {
  if (!common::is_valid_utf8(name) || name.size() < kSnapshotSuffix.size() || !name.ends_with(kSnapshotSuffix)) {
    return std::nullopt;
  }
  // What stands before the suffix must be a number: "0007_snapshot.json" leaves "0007" and gives
  // 7, while "_snapshot.json" leaves nothing and gives none.
  std::string_view digits = name.substr(0, name.size() - kSnapshotSuffix.size());
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after each digit, so the 64-bit value cannot overflow however long the name is.
    // 4294967295 passes and 4294967296 gives none.
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

Result<std::optional<fs::path>> newest_snapshot(const fs::path& meta_dir) {
  std::error_code ec;
  fs::directory_iterator it(meta_dir, ec);
  if (ec) return fail(SupervisorError::from_error_code(ec));
  std::optional<fs::path> chosen;
  std::uint32_t chosen_number = 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return fail(SupervisorError::from_error_code(ec));
    // The temporary file name lives until the end of this statement, which is enough because only
    // a number is kept from it.
    auto number = snapshot_number(it->path().filename().native());
    if (!number) continue;
    // Numbers are compared, not names, so 10 beats 9. On equal numbers, as with "7" and "0007",
    // the one listed first stays.
    if (!chosen || *number > chosen_number) {
      chosen = it->path();
      chosen_number = *number;
    }
  }
  // A failed increment turns the iterator into the end iterator, so the loop stops without
  // reaching its own check and the error is picked up here.
  if (ec) return fail(SupervisorError::from_error_code(ec));
  return chosen;
}

Status verify_schema(MigrationConnection& conn, const fs::path& migrations_dir) {
  fs::path meta = migrations_dir / "meta";
  if (!common::path_exists(meta)) return {};
  auto snapshot = newest_snapshot(meta);
  if (!snapshot) return fail(snapshot.error());
  if (!*snapshot) return {};
  auto text = common::read_file(**snapshot);
  if (!text) return fail(text.error());
  auto value = common::parse_json_strict(*text);
  if (!value) return fail(value.error());
  // A snapshot that is not an object, or has no "tables" object, names nothing to check and counts
  // as success.
  if (!value->is_object()) return {};
  auto tables = value->find("tables");
  if (tables == value->end() || !tables->is_object()) return {};

  // Json objects keep their keys sorted byte-wise, which is the order the check goes in.
  for (const auto& [table, wanted] : tables->items()) {
    auto exists = conn.sqlite_object_exists("table", table);
    if (!exists) return fail(exists.error());
    if (!*exists)
      return fail(SupervisorError::message(fmt::format("schema verification failed: missing table {}", table)));
    // A table entry without details is checked for existence only.
    if (!wanted.is_object()) continue;
    if (auto columns = wanted.find("columns"); columns != wanted.end() && columns->is_object()) {
      // Only the keys are used, as column names; the values describing them are not compared.
      for (const auto& [column, unused] : columns->items()) {
        auto has = conn.column_exists(table, column);
        if (!has) return fail(has.error());
        if (!*has) {
          return fail(
              SupervisorError::message(fmt::format("schema verification failed: missing column {}.{}", table, column)));
        }
      }
    }
    if (auto indexes = wanted.find("indexes"); indexes != wanted.end() && indexes->is_object()) {
      // Indexes are looked up by name in the whole schema, without regard to the table they belong
      // to.
      for (const auto& [index, unused] : indexes->items()) {
        auto has = conn.sqlite_object_exists("index", index);
        if (!has) return fail(has.error());
        if (!*has)
          return fail(SupervisorError::message(fmt::format("schema verification failed: missing index {}", index)));
      }
    }
  }
  return {};
}

}  // namespace pellora::supervisor::migrations
