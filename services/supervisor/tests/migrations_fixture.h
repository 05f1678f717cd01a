// Test fixtures for the migration runner: migrations folders built on disk, an isolated environment,
// captured progress lines and log records, and database dumps for comparisons.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "migrations/migration_connection.h"
#include "migrations/run_migrations.h"
#include "migrations/sqlite_handle.h"
#include "pellora/common/json_strict.h"
#include "test_support.h"

namespace pellora::supervisor::testing {

namespace mig = pellora::supervisor::migrations;

// A migrations folder written by the test: journal entries, SQL files and snapshots.
class MigrationsFolder {
 public:
  explicit MigrationsFolder(fs::path dir) : dir_(std::move(dir)) { fs::create_directories(dir_ / "meta"); }

  // Adds a migration with the next idx and a `when` of 1000 + idx, and rewrites the journal.
  void add(const std::string& tag, const std::string& sql) {
    std::uint32_t idx = static_cast<std::uint32_t>(entries_.size());
    add_entry(tag, idx, 1000 + idx, sql);
  }
  void add_entry(const std::string& tag, std::uint32_t idx, std::int64_t when, const std::string& sql) {
    write_text(dir_ / (tag + ".sql"), sql);
    entries_.push_back(common::Json{{"idx", idx}, {"when", when}, {"tag", tag}, {"breakpoints", true}});
    write_journal();
  }
  void write_journal() {
    write_text(dir_ / "meta" / "_journal.json", common::Json{{"version", "7"}, {"entries", entries_}}.dump(2));
  }
  void snapshot(const std::string& name, const std::string& text) { write_text(dir_ / "meta" / name, text); }
  common::Json& entry(std::size_t i) { return entries_[i]; }
  const fs::path& path() const { return dir_; }

 private:
  fs::path dir_;
  common::Json entries_ = common::Json::array();
};

struct ProgressLine {
  std::string text;
  std::uint32_t percent;
  bool operator==(const ProgressLine&) const = default;
};

inline void PrintTo(const ProgressLine& l, std::ostream* os) { *os << "{\"" << l.text << "\", " << l.percent << "}"; }

// The environment of one run: data folder, migrations folder and log folder in a scratch folder.
class MigrationRunTest : public ::testing::Test {
 protected:
  ScratchDir scratch;
  fs::path data_dir = scratch / "data";
  MigrationsFolder folder{scratch / "migrations"};
  ScopedEnv env_db{"PELLORA_DATABASE_PATH", std::nullopt};
  ScopedEnv env_db_old{"VESSA_DATABASE_PATH", std::nullopt};
  ScopedEnv env_dir{"PELLORA_MIGRATIONS_DIR", (scratch / "migrations").string()};
  ScopedEnv env_dir_old{"VESSA_MIGRATIONS_DIR", std::nullopt};
  ScopedEnv env_skip{"PELLORA_SKIP_MIGRATIONS", std::nullopt};
  ScopedEnv env_skip_old{"VESSA_SKIP_MIGRATIONS", std::nullopt};
  ScopedEnv env_log{"PELLORA_LOG_DIR", (scratch / "logs").string()};

  fs::path db_path() const { return data_dir / "pellora.db"; }

  // Runs the migrations and collects the progress lines they sent.
  Status run(std::vector<ProgressLine>* lines = nullptr) {
    auto [sender, receiver] = make_progress_channel();
    auto status = run_migrations(data_dir, sender);
    BootstrapProgress msg;
    while (receiver.receive(msg, std::chrono::milliseconds(0)) == ProgressChannel::RecvStatus::Message) {
      if (lines) lines->push_back({msg.text, msg.percent});
    }
    return status;
  }

  // The supervisor's stdout log records with this message.
  std::vector<common::Json> log_records(const std::string& message) const {
    std::vector<common::Json> out;
    for (const auto& line : read_lines(scratch / "logs" / "supervisor.log.jsonl")) {
      auto j = common::Json::parse(line);
      if (j.value("message", "") == message) out.push_back(j);
    }
    return out;
  }

  std::vector<fs::path> backups() const {
    std::vector<fs::path> out;
    if (!fs::exists(data_dir / "backups")) return out;
    for (const auto& e : fs::directory_iterator(data_dir / "backups")) out.push_back(e.path());
    return out;
  }
};

inline mig::Database open_db(const fs::path& path) {
  auto db = mig::Database::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  EXPECT_TRUE(db.has_value()) << (db ? "" : db.error().text);
  return std::move(*db);
}

inline void exec_ok(mig::Database& db, const std::string& sql) {
  auto s = db.exec(sql);
  ASSERT_TRUE(s.has_value()) << s.error().text;
}

// Rows of a query, each row's columns joined with "|" (NULL as "NULL").
inline std::vector<std::string> query(mig::Database& db, const std::string& sql) {
  std::vector<std::string> rows;
  auto stmt = db.prepare(sql);
  EXPECT_TRUE(stmt.has_value()) << (stmt ? "" : stmt.error().text);
  if (!stmt) return rows;
  while (true) {
    auto r = stmt->step();
    EXPECT_TRUE(r.has_value());
    if (!r || !*r) break;
    std::string row;
    for (int i = 0; i < stmt->column_count(); ++i) {
      if (i) row += "|";
      row += stmt->column_is_null(i) ? std::string("NULL") : std::string(stmt->column_text(i));
    }
    rows.push_back(row);
  }
  return rows;
}

inline std::vector<std::string> query_file(const fs::path& path, const std::string& sql) {
  auto db = open_db(path);
  return query(db, sql);
}

// The whole content of a database: its schema and every row of every table, in a stable order.
inline std::vector<std::string> dump(const fs::path& path) {
  auto db = open_db(path);
  std::vector<std::string> out = query(
      db, "SELECT type || ' ' || name || ' ' || IFNULL(sql, '') FROM sqlite_master ORDER BY type, name");
  for (const auto& table : query(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
    std::string quoted = "\"" + table + "\"";
    const std::string prefix = table + ": ";
    for (auto& row : query(db, "SELECT * FROM " + quoted + " ORDER BY rowid")) out.push_back(prefix + row);
  }
  return out;
}

}  // namespace pellora::supervisor::testing
