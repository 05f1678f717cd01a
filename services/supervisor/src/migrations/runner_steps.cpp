/*
 * Finds the files of a migration run, copies databases and applies single migrations. Both kinds
 * of copy, the legacy one and the pre-migration backup, are written under a temporary name and go
 * through publish, so the final name appears only once the content is complete and flushed. The
 * pending list identifies a migration by the SHA-256 of its file's bytes, and apply_migration
 * stores that same hash in the transaction that runs the SQL. This is what makes a later run pass
 * over it.
 */
#include "migrations/runner_steps.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>

#include <fmt/format.h>

#include "pellora/common/atomic_file.h"
#include "pellora/common/env.h"
#include "pellora/common/sha256.h"
#include "pellora/common/unique_fd.h"
#include "pellora/common/utf8.h"
#include "pellora/common/uuid.h"

namespace pellora::supervisor::migrations {
namespace fs = std::filesystem;

fs::path database_path_from_env(const fs::path& data_dir) {
  // The configured path is returned without a check that it exists; the data folder plays no part
  // then.
  if (auto v = common::env_raw_with_legacy("PELLORA_DATABASE_PATH")) return fs::path(*v);
  return data_dir / "pellora.db";
}

Result<fs::path> migrations_dir_from_env(const fs::path& working_dir) {
  if (auto v = common::env_raw_with_legacy("PELLORA_MIGRATIONS_DIR")) return fs::path(*v);
  if (!working_dir.empty()) {
    // Climbs towards the root: from /a/b it tries /a/b, /a and then /. The root is its own parent
    // and a relative path ends in an empty parent, so the break below covers both and the loop
    // ends.
    for (fs::path folder = working_dir;; folder = folder.parent_path()) {
      fs::path candidate = folder / "apps" / "server" / "drizzle";
      if (common::path_exists(journal_path(candidate))) return candidate;
      if (folder == folder.parent_path() || folder.parent_path().empty()) break;
    }
  }
  return fail(
      SupervisorError::message("PELLORA_MIGRATIONS_DIR is not set and no development migrations directory was found"));
}

Status create_parent_folders(const fs::path& path) {
  fs::path parent = path.parent_path();
  // A bare file name has no parent; the file belongs in the current directory, which needs no
  // creating.
  if (parent.empty()) return {};
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) return fail(SupervisorError::from_error_code(ec));
  return {};
}

namespace {

// Flushes a file, or a folder's entries, to disk.
Status sync_path(const fs::path& path, bool folder) {
  // A read-only descriptor is enough for fsync, and O_DIRECTORY makes the open fail if the path is
  // not a folder.
  common::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0)));
  if (!fd || ::fsync(fd.get()) != 0) return fail(SupervisorError::from_errno(errno));
  return {};
}

// A bare name has an empty parent, which cannot be opened for the flush, so "." stands for the
// current directory.
fs::path folder_of(const fs::path& path) {
  fs::path parent = path.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// Moves a complete temporary file to its final name and makes both durable.
Status publish(const fs::path& tmp, const fs::path& target) {
  // The content is flushed before the rename. The other way round, a crash could leave the final
  // name on a file whose data never reached the disk.
  if (auto s = sync_path(tmp, false); !s) return s;
  std::error_code ec;
  fs::rename(tmp, target, ec);
  if (ec) return fail(SupervisorError::from_error_code(ec));
  (void)sync_path(folder_of(target), true);  // the rename has happened; a failed folder flush is no loss
  return {};
}

// Also removes the side files SQLite may have left next to an unfinished copy. The error code is
// ignored, so a missing file does no harm and the caller's own error is kept.
void remove_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
  fs::remove(fs::path(path.string() + "-journal"), ec);
  fs::remove(fs::path(path.string() + "-wal"), ec);
  fs::remove(fs::path(path.string() + "-shm"), ec);
}

// A copy of the database `source` at `target` made by SQLite's online backup.
Status backup_copy(const fs::path& source, const fs::path& target) {
  // The temporary file sits in the target's folder, so the rename stays within one file system,
  // and the UUID keeps two attempts from sharing a name.
  fs::path tmp = target.string() + ".partial-" + common::new_uuid_v4_string();
  // Wrapped in a lambda so that each early return reaches the one cleanup below.
  auto run = [&]() -> Status {
    auto src = Database::open(source, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE);
    if (!src) return fail(src.error());
    // Waits up to 5000 ms for a lock held by another process before a call gives up as busy.
    sqlite3_busy_timeout(src->handle(), 5000);
    {
      auto dst = Database::open(
          tmp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE);
      if (!dst) return fail(dst.error());
      sqlite3_backup* backup = sqlite3_backup_init(dst->handle(), "main", src->handle(), "main");
      // SQLite stores a failed init in the destination connection, so the error is read from dst,
      // not src.
      if (!backup) return fail(dst->last_error());
      // With -1 all pages are copied in one call, and success is SQLITE_DONE, not SQLITE_OK. The
      // finish call follows whatever the result, because it releases the backup object before dst
      // is closed.
      int rc = sqlite3_backup_step(backup, -1);
      int finish_rc = sqlite3_backup_finish(backup);
      if (rc != SQLITE_DONE) return fail(sqlite_error(nullptr, rc));
      if (finish_rc != SQLITE_OK) return fail(dst->last_error());
    }  // the copy's connection is closed here, so its file is complete on its own
    return publish(tmp, target);
  };
  auto s = run();
  if (!s) {
    remove_quietly(tmp);
    return fail(
        SupervisorError{s.error().kind, fmt::format("failed to copy {} to {}: {}", common::utf8_lossy(source.string()),
                                                    common::utf8_lossy(target.string()), s.error().text)});
  }
  return {};
}

}  // namespace

Status copy_legacy_database(const fs::path& data_dir, const fs::path& database_path) {
  fs::path legacy = data_dir / "vessa.db";
  // An existing database is never overwritten by the legacy one, so once the copy is in place
  // later runs stop here.
  if (common::path_exists(database_path) || !common::path_exists(legacy)) return {};
  fs::path kept = data_dir / "vessa.db.pre-pellora-rename";
  // The copy under the kept name is made first and not replaced later. If the second copy fails,
  // the database path is still free, so the next run tries again and reuses the kept file.
  if (!common::path_exists(kept)) {
    if (auto s = backup_copy(legacy, kept); !s) return s;
  }
  if (auto s = create_parent_folders(database_path); !s) return s;
  return backup_copy(legacy, database_path);
}

Result<std::vector<PendingMigration>> pending_migrations(MigrationConnection& conn, const fs::path& migrations_dir,
                                                         const std::vector<MigrationJournalEntry>& entries) {
  std::vector<PendingMigration> pending;
  for (const auto& entry : entries) {
    fs::path path = migration_sql_path(migrations_dir, entry);
    auto bytes = read_migration_file(path);
    if (!bytes) return fail(bytes.error());
    // The hash covers the raw file bytes, so even a changed line ending makes the file count as
    // unknown.
    std::string hash = common::sha256_hex(*bytes);
    auto known = conn.migration_hash_exists(hash);
    if (!known) return fail(known.error());
    if (*known) continue;
    // Only files that are about to run need to be valid UTF-8; those already recorded were skipped
    // above.
    if (auto s = check_migration_utf8(path, *bytes); !s) return fail(s.error());
    pending.push_back({entry.tag, std::move(hash), std::move(*bytes), entry.when});
  }
  return pending;
}

std::string backup_file_name(common::WallTime now, const std::string& uuid) {
  // The moment is cut to whole seconds and broken down in UTC, hence the Z. tm counts years from
  // 1900 and months from 0, so tm_year 124 and tm_mon 2 give 202403.
  std::time_t secs = std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::seconds>(now));
  std::tm tm{};
  ::gmtime_r(&secs, &tm);
  return fmt::format("pre-migration-{:04}{:02}{:02}T{:02}{:02}{:02}Z-{}.db", tm.tm_year + 1900, tm.tm_mon + 1,
                     tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, uuid);
}

Result<fs::path> backup_database(MigrationConnection& conn, const fs::path& database_path,
                                 const common::WallClock& clock) {
  // With a bare database name the folder is the relative "backups" in the current directory.
  fs::path folder = database_path.parent_path().empty() ? fs::path("backups") : database_path.parent_path() / "backups";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(SupervisorError::from_error_code(ec));
  fs::path target = folder / backup_file_name(clock(), common::new_uuid_v4_string());
  // SQLite neither flushes nor atomically creates the VACUUM INTO file: write it under a temporary
  // name and rename it once it is complete and on disk, so a backup file is never a torn copy.
  fs::path tmp = target.string() + ".partial";
  // SQLite refuses VACUUM inside a transaction, so this must be called with none open on the
  // connection. Binding the file name as a parameter spares quoting it in the SQL.
  auto stmt = conn.db().prepare("VACUUM main INTO ?1");
  if (!stmt) return fail(stmt.error());
  if (auto s = stmt->bind_text(1, common::utf8_lossy(tmp.string())); !s) return fail(s.error());
  // The result is kept while the statement is finalized on the next line, so SQLite is finished
  // with the file before it is renamed or removed.
  auto done = stmt->step();
  *stmt = Statement();
  if (!done) {
    remove_quietly(tmp);
    return fail(done.error());
  }
  if (auto s = publish(tmp, target); !s) {
    remove_quietly(tmp);
    return fail(s.error());
  }
  return target;
}

namespace {

// While alive, refuses statements that begin, commit or roll back a transaction on the connection,
// so a migration cannot end the transaction that makes it atomic.
class TransactionControlBlock {
 public:
  // SQLite keeps the pointer to this object until the destructor clears the authorizer, which is
  // why copying is deleted below. A connection has one authorizer, so an earlier one would be
  // replaced.
  explicit TransactionControlBlock(sqlite3* db) : db_(db) { sqlite3_set_authorizer(db_, &deny, this); }
  ~TransactionControlBlock() { sqlite3_set_authorizer(db_, nullptr, nullptr); }
  TransactionControlBlock(const TransactionControlBlock&) = delete;
  TransactionControlBlock& operator=(const TransactionControlBlock&) = delete;
  bool refused() const { return refused_; }

 private:
  // SQLite calls this while compiling a statement, so a refused one never starts to run.
  // Savepoints are reported under another action code and pass.
  static int deny(void* self, int action, const char*, const char*, const char*, const char*) {
    if (action != SQLITE_TRANSACTION) return SQLITE_OK;
    static_cast<TransactionControlBlock*>(self)->refused_ = true;
    return SQLITE_DENY;
  }
  sqlite3* db_;
  bool refused_ = false;
};

}  // namespace

Status apply_migration(MigrationConnection& conn, std::string_view sql, std::string_view hash,
                       std::int64_t created_at) {
  if (auto s = conn.db().exec("BEGIN DEFERRED"); !s) return s;
  auto run = [&]() -> Status {
    {
      // The block lives only in this inner scope: BEGIN has run before it and COMMIT comes after
      // it, as both would be refused while it is alive.
      TransactionControlBlock block(conn.db().handle());
      for (std::string_view piece : split_migration_statements(sql)) {
        if (auto s = conn.db().exec(piece); !s) {
          if (block.refused()) {
            return fail(SupervisorError::sqlite(
                "a migration statement may not begin, commit or roll back a transaction: " + s.error().text));
          }
          return s;
        }
      }
    }
    // The row joins the migration's own transaction, so the schema change and its record cannot be
    // separated by a crash.
    if (auto s = conn.insert_migration_row(hash, created_at); !s) return s;
    return conn.db().exec("COMMIT");
  };
  auto s = run();
  // Covers a failed COMMIT as well, so the connection is not left inside the transaction.
  if (!s) conn.rollback_quietly();
  return s;
}

}  // namespace pellora::supervisor::migrations
