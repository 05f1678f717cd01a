// Database migration benchmarks:
//  - 200 pending migrations applied to a fresh database by the whole run (median of 3 runs);
//  - the pre-migration backup of a 200 MB database, against the sqlite3 shell's VACUUM INTO on the
//    same file (best of 3 each, interleaved). Target: at least 0.8 times the shell's speed.
// Everything lives in a scratch folder under /tmp that is removed at the end.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "migrations/migration_connection.h"
#include "migrations/run_migrations.h"
#include "migrations/runner_steps.h"

namespace fs = std::filesystem;
using namespace pellora::supervisor;
using Clock = std::chrono::steady_clock;

namespace {

// The clock is steady, so a change of the system time during a run cannot distort the result.
double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void write_file(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Hands back whether `s` holds a value, so a failing path can print its error and return false in
// one statement.
bool check(const Status& s, const char* what) {
  if (!s) std::fprintf(stderr, "%s failed: %s\n", what, s.error().text.c_str());
  return s.has_value();
}

// A migrations folder of `count` migrations, each creating a table and an index.
void write_migrations(const fs::path& dir, int count) {
  std::string journal = R"({"version":"7","dialect":"sqlite","entries":[)";
  for (int i = 0; i < count; ++i) {
    // The same tag names the file and the journal entry, and the two must agree: i = 7 gives
    // "0007_step", the file "0007_step.sql" and a "when" of 1700000000007.
    std::string tag = fmt::format("{:04}_step", i);
    write_file(dir / (tag + ".sql"),
               fmt::format("CREATE TABLE `t{0}` (`id` integer PRIMARY KEY, `name` text NOT NULL, `at` integer);\n"
                           "--> statement-breakpoint\nCREATE INDEX `t{0}_name_idx` ON `t{0}` (`name`);\n",
                           i));
    // Doubled braces are fmt's escape for literal ones. The first argument puts a comma before
    // each entry except the first, which keeps the array valid JSON.
    journal += fmt::format(R"({}{{"idx":{},"when":{},"tag":"{}","breakpoints":true}})", i ? "," : "", i,
                           1700000000000LL + i, tag);
  }
  write_file(dir / "meta" / "_journal.json", journal + "]}");
}

bool bench_pending(const fs::path& scratch) {
  fs::path migrations = scratch / "m200";
  write_migrations(migrations, 200);
  ::setenv("PELLORA_MIGRATIONS_DIR", migrations.c_str(), 1);
  // The runs share the migrations but each has its own data folder. With a shared one, the second
  // run would find the migrations already applied and time almost nothing.
  std::vector<double> times;
  for (int run = 0; run < 3; ++run) {
    fs::path data = scratch / fmt::format("data{}", run);
    // Nothing reads the receiver here; binding it keeps the receiving end alive until the run is
    // over.
    auto [sender, receiver] = make_progress_channel();
    auto start = Clock::now();
    auto s = run_migrations(data, sender);
    times.push_back(seconds_since(start));
    if (!check(s, "run_migrations")) return false;
  }
  std::sort(times.begin(), times.end());
  // After sorting, index 1 of the three times is the median. Times are in seconds: 0.4 prints as
  // 400.0 ms and, over 200 migrations, 2.00 ms each.
  std::printf("200 pending migrations on a fresh database: %.1f ms (median of 3), %.2f ms per migration\n",
              times[1] * 1e3, times[1] * 1e3 / 200);
  return true;
}

bool make_large_database(const fs::path& db_path) {
  auto conn = migrations::MigrationConnection::open(db_path);
  if (!conn) return check(pellora::common::fail(conn.error()), "open");
  auto& db = conn->db();
  // The payloads alone come to 145 MB. With 4096-byte pages only three rows of just over 1000
  // bytes fit on a page, so the table takes about 198 MB, and the index adds to that. The closing
  // checkpoint moves what is still in a write-ahead log into the main file, because bench_backup
  // measures that file alone.
  return check(db.exec("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT NOT NULL, payload BLOB);"
                       "CREATE INDEX items_name_idx ON items (name);"
                       "BEGIN;"
                       "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 145000) "
                       "INSERT INTO items (name, payload) SELECT hex(randomblob(8)), randomblob(1000) FROM n;"
                       "COMMIT;"
                       "PRAGMA wal_checkpoint(TRUNCATE);"),
               "filling the database");
}

bool bench_backup(const fs::path& scratch) {
  fs::path db_path = scratch / "large" / "family.db";
  fs::create_directories(db_path.parent_path());
  auto fill_start = Clock::now();
  if (!make_large_database(db_path)) return false;
  double mb = static_cast<double>(fs::file_size(db_path)) / 1e6;
  std::printf("backup source: %.0f MB, built in %.1f s\n", mb, seconds_since(fill_start));

  // Opened once and outside the timed part, so our figure covers only backup_database, while the
  // shell's figure includes starting the process and opening the file.
  auto conn = migrations::MigrationConnection::open(db_path);
  if (!conn) return check(pellora::common::fail(conn.error()), "open");
  // In seconds, and larger than any real time, so the first round replaces both.
  double best_ours = 1e9, best_shell = 1e9;
  for (int round = 0; round < 3; ++round) {
    fs::path shell_out = scratch / fmt::format("shell-{}.db", round);
    // The double quotes keep the SQL one argument for the command shell, and the single quotes
    // inside them delimit the file name for SQLite. VACUUM INTO refuses a target that already has
    // content, hence a new name each round.
    std::string command = fmt::format("sqlite3 '{}' \"VACUUM INTO '{}'\"", db_path.string(), shell_out.string());
    auto start = Clock::now();
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "the sqlite3 shell failed: %s\n", command.c_str());
      return false;
    }
    best_shell = std::min(best_shell, seconds_since(start));
    // Removed outside the timed part, as is our own backup below, so that large copies don't pile
    // up in the scratch folder.
    fs::remove(shell_out);

    start = Clock::now();
    auto backup = migrations::backup_database(*conn, db_path);
    best_ours = std::min(best_ours, seconds_since(start));
    if (!backup) return check(pellora::common::fail(backup.error()), "backup_database");
    fs::remove(*backup);
  }
  // Speed is the inverse of time, so the shell's time goes on top: 450 ms for the shell against
  // 500 ms for ours gives 0.90 and passes, 300 ms against 500 ms gives 0.60 and fails.
  double ratio = best_shell / best_ours;
  std::printf("backup of %.0f MB: %.0f ms (%.0f MB/s); sqlite3 shell VACUUM INTO: %.0f ms; speed %.2fx the shell "
              "(target >= 0.80) %s\n",
              mb, best_ours * 1e3, mb / best_ours, best_shell * 1e3, ratio, ratio >= 0.8 ? "PASS" : "FAIL");
  return ratio >= 0.8;
}

}  // namespace

int main() {
  // The process id keeps benchmarks running at the same time apart; a folder left by an earlier
  // process with the same id is cleared first.
  fs::path scratch = fs::temp_directory_path() / fmt::format("pellora-migrations-bench-{}", ::getpid());
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  ::setenv("PELLORA_LOG_DIR", (scratch / "logs").c_str(), 1);
  ::unsetenv("PELLORA_DATABASE_PATH");
  ::unsetenv("VESSA_DATABASE_PATH");
  ::unsetenv("PELLORA_SKIP_MIGRATIONS");
  ::unsetenv("VESSA_SKIP_MIGRATIONS");
  bool ok = bench_pending(scratch);
  // The call stands left of && so that the backup is measured even when the first benchmark
  // failed.
  ok = bench_backup(scratch) && ok;
  std::error_code ec;
  // With an error code this overload doesn't throw on a file system error, so a failed clean-up
  // leaves the exit code to the benchmarks.
  fs::remove_all(scratch, ec);
  return ok ? 0 : 1;
}
