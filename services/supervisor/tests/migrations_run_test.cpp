// The migration run end to end on migrations folders and databases built by each test.
#include <algorithm>
#include <regex>

#include "migrations/runner_steps.h"
#include "migrations_fixture.h"
#include "pellora/common/sha256.h"

namespace pellora::supervisor::testing {
namespace {

// The tests hash this exact text, so even a change in spacing changes the expected migration rows.
const std::string kProfiles = "CREATE TABLE `profiles` (`id` text PRIMARY KEY NOT NULL, `name` text NOT NULL);";
// The marker line splits the file into two pieces that are executed separately, while the hash
// covers the whole text, marker included.
const std::string kTasks =
    "CREATE TABLE `tasks` (`id` integer PRIMARY KEY, `title` text NOT NULL);\n--> statement-breakpoint\n"
    "CREATE INDEX `tasks_title_idx` ON `tasks` (`title`);";

// Ordering by rowid lists the rows as they were inserted, so a comparison also checks the order in
// which migrations were recorded.
std::vector<std::string> migration_rows(const fs::path& db) {
  return query_file(db, "SELECT IFNULL(id, 'NULL'), hash, created_at FROM \"__drizzle_migrations\" ORDER BY rowid");
}

// Builds the text that migration_rows returns for one migration: a NULL id, the hash of the
// complete SQL file and the journal's `when`. The first migration added by a test ends in |1000,
// the second in |1001.
std::string row_of(const std::string& sql, std::int64_t when) {
  return "NULL|" + common::sha256_hex(sql) + "|" + std::to_string(when);
}

// Migrates to the first migration and stores one profile, as a database in use would hold.
class ExistingDatabaseTest : public MigrationRunTest {
 protected:
  // Holds fatal assertions, which leave only this function, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop the test as well.
  void migrate_first_and_add_a_profile() {
    folder.add("0000_profiles", kProfiles);
    ASSERT_TRUE(run().has_value());
    auto db = open_db(db_path());
    exec_ok(db, "INSERT INTO profiles VALUES ('p1', 'Mia')");
  }
};

TEST_F(MigrationRunTest, FreshDatabaseGetsEveryMigrationInOrderWithoutBackup) {
  folder.add("0000_profiles", kProfiles);
  folder.add("0001_tasks", kTasks);
  std::vector<ProgressLine> lines;
  ASSERT_TRUE(run(&lines).has_value());

  // Each migration owns four percentage points starting at 40: check at +0, execution at +2, done
  // at +3. The second one therefore starts at 44.
  EXPECT_EQ(lines, (std::vector<ProgressLine>{{"Datenbank-Migrationen werden gelesen", 39},
                                              {"Migration 0000_profiles wird geprueft", 40},
                                              {"Migration 0000_profiles wird ausgefuehrt", 42},
                                              {"Migration 0000_profiles ist fertig", 43},
                                              {"Migration 0001_tasks wird geprueft", 44},
                                              {"Migration 0001_tasks wird ausgefuehrt", 46},
                                              {"Migration 0001_tasks ist fertig", 47}}));
  EXPECT_EQ(migration_rows(db_path()), (std::vector<std::string>{row_of(kProfiles, 1000), row_of(kTasks, 1001)}));
  // Finding the index as well as the table shows that the piece after the breakpoint marker ran
  // too.
  EXPECT_EQ(query_file(db_path(), "SELECT name FROM sqlite_master WHERE name LIKE 'tasks%' ORDER BY name"),
            (std::vector<std::string>{"tasks", "tasks_title_idx"}));
  // WAL mode is stored in the database file, so this new connection still sees what the run set.
  EXPECT_EQ(query_file(db_path(), "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
  EXPECT_TRUE(backups().empty());

  // A second run finds nothing to do.
  lines.clear();
  ASSERT_TRUE(run(&lines).has_value());
  EXPECT_EQ(lines, (std::vector<ProgressLine>{{"Datenbank-Migrationen werden gelesen", 39}}));
  EXPECT_EQ(migration_rows(db_path()).size(), 2u);
  EXPECT_TRUE(backups().empty());
}

TEST_F(ExistingDatabaseTest, PendingMigrationsAfterExistingOnesAreBackedUpFirst) {
  ASSERT_NO_FATAL_FAILURE(migrate_first_and_add_a_profile());
  // Taken before the second migration is added. The dump includes the migration table, so the
  // backup must also hold the old bookkeeping, with just the first migration recorded.
  auto before = dump(db_path());

  folder.add("0001_tasks", kTasks);
  std::vector<ProgressLine> lines;
  ASSERT_TRUE(run(&lines).has_value());
  // Percentages count pending migrations, not journal positions: 0001_tasks is the first one to
  // run here and starts at 40, not 44.
  EXPECT_EQ(lines.at(1), (ProgressLine{"Migration 0001_tasks wird geprueft", 40}));

  auto files = backups();
  ASSERT_EQ(files.size(), 1u);
  // The name is a UTC time stamp followed by a random version 4 UUID, recognisable by the fixed 4
  // and the digit from 8 to b.
  EXPECT_TRUE(std::regex_match(
      files[0].filename().string(),
      std::regex(
          R"(pre-migration-\d{8}T\d{6}Z-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\.db)")));
  EXPECT_EQ(dump(files[0]), before);

  auto records = log_records("pre-migration database backup created");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["fields"]["backupPath"], files[0].string());
  EXPECT_EQ(records[0]["fields"]["databasePath"], db_path().string());
  EXPECT_EQ(records[0]["fields"]["pendingMigrations"], common::Json::array({"0001_tasks"}));
  EXPECT_EQ(records[0]["severity"], "info");
}

TEST_F(MigrationRunTest, ThirteenthAndLaterMigrationsStayAtTheLastPercentages) {
  for (int i = 0; i < 14; ++i) folder.add(fmt::format("m{:02}", i), fmt::format("CREATE TABLE t{} (x);", i));
  std::vector<ProgressLine> lines;
  ASSERT_TRUE(run(&lines).has_value());
  ASSERT_EQ(lines.size(), 1u + 14 * 3);
  auto percents = [&](std::size_t migration) {
    return std::vector<std::uint32_t>{lines[1 + 3 * migration].percent, lines[2 + 3 * migration].percent,
                                      lines[3 + 3 * migration].percent};
  };
  EXPECT_EQ(percents(11), (std::vector<std::uint32_t>{84, 86, 87}));
  // The steps are capped at 85, 87 and 88. Uncapped, migration 12 would report 40 + 4 * 12 = 88,
  // then 90 and 91.
  EXPECT_EQ(percents(12), (std::vector<std::uint32_t>{85, 87, 88}));
  EXPECT_EQ(percents(13), (std::vector<std::uint32_t>{85, 87, 88}));
}

// A migration that fails part-way leaves the database exactly as the migrations before it made it,
// and the backup holds the database as it was before the run.
struct FailingCase {
  const char* name;
  // A std::string rather than a C string, because one case carries a NUL byte that would cut a C
  // string short.
  std::string sql;
  const char* error_part;
};

// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const FailingCase& c, std::ostream* os) { *os << c.name; }

class FailingMigrationTest : public ExistingDatabaseTest, public ::testing::WithParamInterface<FailingCase> {};

TEST_P(FailingMigrationTest, RollsBackOnlyTheFailingMigration) {
  ASSERT_NO_FATAL_FAILURE(migrate_first_and_add_a_profile());
  auto before = dump(db_path());

  folder.add("0001_tasks", kTasks);
  // Two migrations are pending in this run, and just the second fails. This separates a rollback
  // per migration from a rollback of the whole run, which would lose the tasks table as well.
  folder.add("0002_broken", GetParam().sql);
  auto status = run();
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().kind, ErrorKind::Sqlite);
  EXPECT_NE(status.error().text.find(GetParam().error_part), std::string::npos) << status.error().text;

  // The database is the one that applying the first two migrations to a fresh copy gives.
  MigrationsFolder reference_folder(scratch / "reference");
  reference_folder.add("0000_profiles", kProfiles);
  reference_folder.add("0001_tasks", kTasks);
  {
    // These guards shadow the fixture's settings until the block ends, so the reference is built
    // from its own folder into its own file. The later run must see the original settings again.
    ScopedEnv dir("PELLORA_MIGRATIONS_DIR", reference_folder.path().string());
    ScopedEnv db("PELLORA_DATABASE_PATH", (scratch / "reference.db").string());
    ASSERT_TRUE(run().has_value());
    auto ref = open_db(scratch / "reference.db");
    // The profile is inserted after both migrations here but between them in the tested database.
    // That makes no difference, since the dump lists each table separately, by rowid.
    exec_ok(ref, "INSERT INTO profiles VALUES ('p1', 'Mia')");
  }
  // Compares schema, data and migration rows at once, so neither a leftover notes table nor a row
  // for the broken migration can go unnoticed.
  EXPECT_EQ(dump(db_path()), dump(scratch / "reference.db"));

  auto files = backups();
  // One backup covers the whole run, although two migrations were pending.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(dump(files[0]), before);

  // Once the migration is mended, the next start continues with it.
  write_text(folder.path() / "0002_broken.sql", "CREATE TABLE `notes` (`id` integer);");
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(migration_rows(db_path()).size(), 3u);
}

// The failures hit different points: a separate piece, a second statement within one piece, a
// COMMIT that would end the runner's own transaction and make the first table permanent, and a NUL
// byte. SQLite stops reading SQL text at a NUL, so the DROP behind it would otherwise go unseen.
// The NUL is appended as a character because a literal converted to std::string ends at its first
// NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailingMigrationTest,
    ::testing::Values(
        FailingCase{"SecondStatementFails",
                    "CREATE TABLE `notes` (`id` integer);\n--> statement-breakpoint\nINSERT INTO `missing` VALUES (1);",
                    "no such table: missing"},
        FailingCase{"SecondStatementOfOnePieceFails",
                    "CREATE TABLE `notes` (`id` integer); INSERT INTO `missing` VALUES (1);", "no such table: missing"},
        FailingCase{
            "CommitInsideMigration",
            "CREATE TABLE `notes` (`id` integer);\n--> statement-breakpoint\nCOMMIT;\n--> statement-breakpoint\n"
            "INSERT INTO `missing` VALUES (1);",
            "may not begin, commit or roll back a transaction"},
        FailingCase{"NulByteInsideMigration",
                    std::string("CREATE TABLE `notes` (`id` integer);") + '\0' + "DROP TABLE `profiles`;", "NUL byte"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MigrationRunTest, AdoptsAnExistingDatabaseWithoutRunningMigrations) {
  {
    fs::create_directories(data_dir);
    // The connection is confined to this block, so it is closed before the run starts.
    auto db = open_db(db_path());
    exec_ok(db, "CREATE TABLE `profiles` (`id` text PRIMARY KEY NOT NULL, `name` text NOT NULL)");
  }
  folder.add("0000_profiles", kProfiles);
  folder.add("0001_tasks", kTasks);
  std::vector<ProgressLine> lines;
  ASSERT_TRUE(run(&lines).has_value());
  EXPECT_EQ(lines, (std::vector<ProgressLine>{{"Datenbank-Migrationen werden gelesen", 39},
                                              {"Vorhandene Datenbank wurde uebernommen", 40}}));
  // A database that has tables but no migration history is taken over as it is: each journal entry
  // is recorded as applied without executing its SQL.
  EXPECT_EQ(migration_rows(db_path()), (std::vector<std::string>{row_of(kProfiles, 1000), row_of(kTasks, 1001)}));
  // The tasks migration is recorded although its table was never created, which proves that
  // adoption does not run anything.
  EXPECT_TRUE(query_file(db_path(), "SELECT name FROM sqlite_master WHERE name = 'tasks'").empty());
  EXPECT_EQ(backups().size(), 1u);
}

TEST_F(MigrationRunTest, EditedMigrationWithMatchingTimestampIsRepaired) {
  folder.add("0000_profiles", kProfiles);
  ASSERT_TRUE(run().has_value());
  // A trailing SQL comment changes the file's hash but not the schema it builds.
  std::string edited = kProfiles + "\n-- reformatted\n";
  write_text(folder.path() / "0000_profiles.sql", edited);

  std::vector<ProgressLine> lines;
  ASSERT_TRUE(run(&lines).has_value());
  EXPECT_EQ(lines, (std::vector<ProgressLine>{{"Datenbank-Migrationen werden gelesen", 39}}));
  // The repair adds a row with the new hash and the same timestamp, and the old row stays. The
  // migration then no longer counts as pending, so there is neither a check message nor a backup.
  EXPECT_EQ(migration_rows(db_path()), (std::vector<std::string>{row_of(kProfiles, 1000), row_of(edited, 1000)}));
  EXPECT_TRUE(backups().empty());
  auto records = log_records("migration hash repaired from matching journal timestamp");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["severity"], "warn");
  EXPECT_EQ(records[0]["fields"], (common::Json{{"createdAt", 1000},
                                                {"hash", common::sha256_hex(edited)},
                                                {"migration", "0000_profiles"},
                                                {"reason", "journal_timestamp_present_hash_changed"}}));
}

TEST_F(MigrationRunTest, EditedMigrationAlreadyInSchemaIsRecordedNotRun) {
  folder.add("0000_profiles", kProfiles);
  ASSERT_TRUE(run().has_value());
  // Edited and given another timestamp: no repair by timestamp, but its table is there.
  std::string edited = kProfiles + "\n";
  write_text(folder.path() / "0000_profiles.sql", edited);
  // Changes just the entry in memory; the run sees the new timestamp once write_journal has stored
  // it.
  folder.entry(0)["when"] = 2000;
  folder.write_journal();

  std::vector<ProgressLine> lines;
  ASSERT_TRUE(run(&lines).has_value());
  // The migration is pending this time, but the check finds its table in the schema and skips the
  // SQL. It reports 43, the last percentage of the first slot, just as an executed migration
  // would.
  EXPECT_EQ(lines.back(), (ProgressLine{"Migration 0000_profiles war bereits angewendet", 43}));
  EXPECT_EQ(migration_rows(db_path()), (std::vector<std::string>{row_of(kProfiles, 1000), row_of(edited, 2000)}));
  auto records = log_records("migration hash repaired from reflected schema");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["fields"], (common::Json{{"hash", common::sha256_hex(edited)},
                                                {"migration", "0000_profiles"},
                                                {"reason", "schema_reflected_hash_missing"}}));
  // The backup is made because a migration was pending, even though its SQL is not executed in the
  // end.
  EXPECT_EQ(backups().size(), 1u);
}

TEST_F(MigrationRunTest, SkipSwitchCountsOnlyTheExactValueOne) {
  folder.add("0000_profiles", kProfiles);
  struct Case {
    const char* value;
    bool skipped;
  };
  for (auto c : {Case{"1", true}, Case{"true", false}, Case{" 1", false}, Case{"01", false}}) {
    SCOPED_TRACE(c.value);
    // Each case starts without a database; otherwise the row left by an earlier case would satisfy
    // the check of a later one.
    fs::remove_all(data_dir);
    ScopedEnv skip("PELLORA_SKIP_MIGRATIONS", c.value);
    std::vector<ProgressLine> lines;
    ASSERT_TRUE(run(&lines).has_value());
    if (c.skipped) {
      EXPECT_EQ(lines, (std::vector<ProgressLine>{{"Datenbank-Migration wird uebersprungen", 39}}));
      // Skipping happens before the data folder is created, so the run leaves no trace on disk
      // there.
      EXPECT_FALSE(fs::exists(data_dir));
    } else {
      EXPECT_EQ(migration_rows(db_path()).size(), 1u);
    }
  }
}

TEST_F(MigrationRunTest, LegacyDatabaseIsCopiedWithCommitsStillInItsWriteAheadLog) {
  fs::create_directories(data_dir);
  // This connection deliberately stays open during the run. Closing the last connection would move
  // the log's content into the main file, and the test would no longer show that a copy of the
  // main file alone loses the rows.
  auto legacy = open_db(data_dir / "vessa.db");
  // Turning off automatic checkpoints keeps the commits in the log however large it grows.
  exec_ok(legacy, "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;");
  exec_ok(legacy, "CREATE TABLE `profiles` (`id` text PRIMARY KEY NOT NULL, `name` text NOT NULL);"
                  "INSERT INTO profiles VALUES ('p1', 'Mia');");
  ASSERT_GT(fs::file_size(data_dir / "vessa.db-wal"), 0u);  // the rows live only in the log so far

  folder.add("0000_profiles", kProfiles);
  folder.add("0001_tasks", kTasks);
  ASSERT_TRUE(run().has_value());

  // The run makes two copies, the database under its new name and one kept under the old name, and
  // both must include the commits from the log.
  for (const auto& copy : {db_path(), data_dir / "vessa.db.pre-pellora-rename"}) {
    SCOPED_TRACE(copy.string());
    EXPECT_EQ(query_file(copy, "SELECT id, name FROM profiles"), std::vector<std::string>{"p1|Mia"});
  }
  // The copy counted as existing: backed up, then adopted.
  EXPECT_EQ(backups().size(), 1u);
  EXPECT_EQ(migration_rows(db_path()).size(), 2u);
  EXPECT_TRUE(fs::exists(data_dir / "vessa.db"));
  // A name containing .partial would mean that an unfinished copy was left behind.
  for (const auto& e : fs::directory_iterator(data_dir)) {
    EXPECT_EQ(e.path().filename().string().find(".partial"), std::string::npos) << e.path();
  }
}

TEST_F(MigrationRunTest, LegacyKeptCopyIsNotReplacedAndAnotherDatabasePathIsHonoured) {
  fs::create_directories(data_dir);
  {
    // The marker table appears in no migration, so finding it at the new location shows that the
    // legacy content was copied and not built afresh.
    auto legacy = open_db(data_dir / "vessa.db");
    exec_ok(legacy, "CREATE TABLE legacy_marker (x)");
  }
  // The content is not even a database, so any attempt to refresh the kept copy would be noticed.
  write_text(data_dir / "vessa.db.pre-pellora-rename", "older copy");
  // None of these folders exist yet; the run has to create them.
  fs::path elsewhere = scratch / "elsewhere" / "deep" / "family.db";
  ScopedEnv db("PELLORA_DATABASE_PATH", elsewhere.string());
  folder.add("0000_profiles", kProfiles);
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(read_text(data_dir / "vessa.db.pre-pellora-rename"), "older copy");
  EXPECT_EQ(query_file(elsewhere, "SELECT name FROM sqlite_master WHERE name = 'legacy_marker'"),
            std::vector<std::string>{"legacy_marker"});
  // Backups are stored beside the database file in use, not in the data folder.
  EXPECT_TRUE(fs::exists(elsewhere.parent_path() / "backups"));
}

TEST_F(MigrationRunTest, RunErrorsNameTheirCause) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    // Compared as a prefix, because the failed read ends with a reason that this test does not
    // fix.
    std::string message_start;
    ErrorKind kind;
  };
  fs::path journal = folder.path() / "meta" / "_journal.json";
  // The offset in the UTF-8 case counts bytes from zero: 25 bytes stand before 0xff. The tag case
  // really writes its SQL file, one level above the migrations folder, so the error must come from
  // the check of the tag and not from a missing file.
  std::vector<Case> cases = {
      {"journal missing", [&] { fs::remove(journal); }, "migration journal missing: " + journal.string(),
       ErrorKind::Message},
      {"sql file missing",
       [&] {
         folder.add("0000_profiles", kProfiles);
         fs::remove(folder.path() / "0000_profiles.sql");
       },
       "failed to read " + (folder.path() / "0000_profiles.sql").string() + ": ", ErrorKind::Message},
      {"not utf-8", [&] { folder.add("0000_bad", "CREATE TABLE `a` (x); -- \xff\n"); },
       "migration " + (folder.path() / "0000_bad.sql").string() + " is not UTF-8: invalid byte 0xff at offset 25",
       ErrorKind::Message},
      {"tag with separator", [&] { folder.add_entry("../escape", 0, 1, "CREATE TABLE `a` (x);"); },
       "struct MigrationJournalEntry: invalid value for `tag`: \"../escape\" is not a plain file name",
       ErrorKind::Json},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder.path());
    fs::remove_all(data_dir);
    // Recreated after the removal because the constructor makes the meta folder, and the new
    // object starts with no entries. The path is unchanged, so the journal path captured by the
    // cases stays valid.
    folder = MigrationsFolder(scratch / "migrations");
    // Gives every case a valid empty journal to start from, which the first case then deletes.
    folder.write_journal();
    c.arrange();
    auto status = run();
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error().kind, c.kind);
    EXPECT_TRUE(status.error().text.starts_with(c.message_start)) << status.error().text;
  }
}

TEST_F(MigrationRunTest, SchemaIsVerifiedAgainstTheNewestSnapshotAfterTheRun) {
  folder.add("0000_profiles", kProfiles);
  folder.snapshot("0000_snapshot.json", R"({"tables": {"profiles": {"columns": {"id": {}, "name": {}}}}})");
  // The newest snapshot is chosen by the snapshot files, not by the journal, which has no
  // migration 0001. It expects an email column that no migration creates.
  folder.snapshot("0001_snapshot.json",
                  R"({"tables": {"profiles": {"columns": {"id": {}, "name": {}, "email": {}}}}})");
  auto status = run();
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().text, "schema verification failed: missing column profiles.email");
  // The migration stays committed; the next start fails the same way until schema or snapshot is mended.
  EXPECT_EQ(migration_rows(db_path()).size(), 1u);
  fs::remove(folder.path() / "meta" / "0001_snapshot.json");
  // With that file gone, the older snapshot is the newest and matches. Nothing was pending, so
  // verification also applies to runs without migrations.
  EXPECT_TRUE(run().has_value());
}

TEST_F(MigrationRunTest, ShippedDemoMigrationsBuildTheFamilySchema) {
  ScopedEnv dir("PELLORA_MIGRATIONS_DIR", PELLORA_DEMO_MIGRATIONS_DIR);
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(
      query_file(
          db_path(),
          "SELECT name FROM sqlite_master WHERE type = 'table' AND name IN ('families', 'profiles', 'tasks') ORDER BY name"),
      (std::vector<std::string>{"families", "profiles", "tasks"}));
  std::vector<ProgressLine> lines;
  ASSERT_TRUE(run(&lines).has_value());
  // The single line is the reading message: the first run recorded each shipped migration, so none
  // is pending.
  EXPECT_EQ(lines.size(), 1u);
}

TEST(MigrationsDirLookup, DevelopmentFallbackTakesTheNearestFolderUpwards) {
  ScratchDir scratch;
  // Both names must be unset, since either one would take precedence over the search.
  ScopedEnv a("PELLORA_MIGRATIONS_DIR", std::nullopt), b("VESSA_MIGRATIONS_DIR", std::nullopt);
  fs::path work = scratch / "repo" / "sub" / "work";
  fs::create_directories(work);
  auto found = mig::migrations_dir_from_env(work);
  ASSERT_FALSE(found.has_value());
  EXPECT_EQ(found.error().text, "PELLORA_MIGRATIONS_DIR is not set and no development migrations directory was found");

  // The folder is recognised by its journal file, here two levels above the working folder.
  write_text(scratch / "repo" / "apps" / "server" / "drizzle" / "meta" / "_journal.json", "{}");
  EXPECT_EQ(mig::migrations_dir_from_env(work).value(), scratch / "repo" / "apps" / "server" / "drizzle");
  // A second match one level up is nearer and must win over the one found before.
  write_text(scratch / "repo" / "sub" / "apps" / "server" / "drizzle" / "meta" / "_journal.json", "{}");
  EXPECT_EQ(mig::migrations_dir_from_env(work).value(), scratch / "repo" / "sub" / "apps" / "server" / "drizzle");

  ScopedEnv old("VESSA_MIGRATIONS_DIR", "/from/old/name");
  // The old variable name still overrides the search, and its value is returned as given, without
  // looking for a journal there.
  EXPECT_EQ(mig::migrations_dir_from_env(work).value(), fs::path("/from/old/name"));
}

}  // namespace
}  // namespace pellora::supervisor::testing

namespace pellora::supervisor::testing {
namespace {

TEST(SupervisorMigrationStep, FailedMigrationEndsTheStartWithItsFinishText) {
  ScratchDir dir;
  MigrationsFolder folder(dir / "migrations");
  // The first statement succeeds on its own, so the table would remain if the failure did not roll
  // it back.
  folder.add("0000_broken", "CREATE TABLE `a` (x);\n--> statement-breakpoint\nINSERT INTO `missing` VALUES (1);");
  // Runs the real program, so the error has to travel from the migration runner to the exit code,
  // the error output and the log.
  auto r = run_program(PELLORA_SUPERVISOR_BIN, dir.path(),
                       {{"PELLORA_INSTALL_ROOT", dir.path().string()},
                        {"PELLORA_MIGRATIONS_DIR", folder.path().string()},
                        {"PELLORA_SKIP_MIGRATIONS", "0"}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(r.err.starts_with("pellora-supervisor failed: no such table: missing")) << r.err;
  std::vector<std::string> messages;
  for (const auto& line : read_lines(dir / "logs" / "supervisor.log.jsonl")) {
    messages.push_back(common::Json::parse(line).value("message", ""));
  }
  // Anchors on the step just before the migrations, so the test does not depend on what is logged
  // earlier.
  auto at = std::find(messages.begin(), messages.end(), "bootstrap progress 37% Datenbankpfad wird geprueft");
  ASSERT_NE(at, messages.end());
  // The finish text follows directly after the 42% line; a 43% line would wrongly report the
  // migration as done.
  EXPECT_EQ(std::vector<std::string>(at + 1, at + 5),
            (std::vector<std::string>{"bootstrap progress 39% Datenbank-Migrationen werden gelesen",
                                      "bootstrap progress 40% Migration 0000_broken wird geprueft",
                                      "bootstrap progress 42% Migration 0000_broken wird ausgefuehrt",
                                      "bootstrap finished Datenbank-Migration fehlgeschlagen."}));
  // Nothing of the failed migration remains.
  EXPECT_TRUE(query_file(dir / "data" / "pellora.db", "SELECT name FROM sqlite_master WHERE name = 'a'").empty());
}

}  // namespace
}  // namespace pellora::supervisor::testing
