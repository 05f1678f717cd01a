// The migrations folder formats and the schema operations: journal reading, the statement split,
// the already-in-schema test, the choice of snapshot, schema verification and adoption.
#include "migrations/journal.h"
#include "migrations/schema_checks.h"
#include "migrations_fixture.h"
#include "pellora/common/sha256.h"

namespace pellora::supervisor::testing {
namespace {

// Covers the outer edges of both number types: `idx` takes the whole unsigned 32-bit range, while
// `when` is signed 64-bit and may be negative. The entry with idx 4294967295 stays ahead of the
// one with idx 0, because parsing keeps the order of the file and sorting is a separate step.
TEST(MigrationJournal, ReadsEntriesAndSkipsUnknownKeys) {
  auto j = mig::parse_migration_journal(
      R"({"version":"7","entries":[{"idx":4294967295,"when":-5,"tag":"0001_b","extra":[1]},)"
      R"({"idx":0,"when":9223372036854775807,"tag":"0000_a"}]})");
  ASSERT_TRUE(j.has_value()) << j.error().text;
  ASSERT_EQ(j->entries.size(), 2u);
  EXPECT_EQ(j->entries[0].idx, 4294967295u);
  EXPECT_EQ(j->entries[0].when, -5);
  EXPECT_EQ(j->entries[1].when, 9223372036854775807);
  EXPECT_EQ(j->entries[1].tag, "0000_a");
}

// Each text breaks one rule, and the case pins the error kind plus a fragment of the message, so
// rewording a parser message can fail this test.
TEST(MigrationJournal, RefusesMalformedJournals) {
  struct Case {
    std::string text;
    std::string error_part;
  };
  const std::string entry_ok = R"("when":1,"tag":"a")";
  // The number cases sit just past the limits: 4294967296 is one more than a u32 holds, and
  // 9223372036854775808 one more than an i64 holds. A whole number written as 1.0 is still refused
  // for `when`. The tag must be a plain file name because the statements are read from `<tag>.sql`
  // in the migrations folder; separators, an empty tag, a NUL and any `..`, even inside `x..y`,
  // are refused.
  std::vector<Case> cases = {
      {"\xEF\xBB\xBF{\"entries\":[]}", "byte-order mark"},
      {R"({"entries":[],"entries":[]})", "duplicate field `entries`"},
      {R"({})", "struct MigrationJournal: missing field `entries`"},
      {R"([])", "struct MigrationJournal: expected a JSON object"},
      {R"({"entries":{}})", "invalid type for `entries`"},
      {R"({"entries":[1]})", "struct MigrationJournalEntry: expected a JSON object"},
      {R"({"entries":[{"idx":-1,)" + entry_ok + "}]}", "`idx`"},
      {R"({"entries":[{"idx":4294967296,)" + entry_ok + "}]}", "out of range for u32"},
      {R"({"entries":[{"idx":1.5,)" + entry_ok + "}]}", "`idx`"},
      {R"({"entries":[{"idx":0,"when":9223372036854775808,"tag":"a"}]})", "out of range for i64"},
      {R"({"entries":[{"idx":0,"when":1.0,"tag":"a"}]})", "invalid type for `when`"},
      {R"({"entries":[{"idx":0,"tag":"a"}]})", "missing field `when`"},
      {R"({"entries":[{"idx":0,"when":1,"tag":7}]})", "invalid type for `tag`"},
      {R"({"entries":[{"idx":0,"when":1,"tag":"a/b"}]})", "is not a plain file name"},
      {R"({"entries":[{"idx":0,"when":1,"tag":"a\\b"}]})", "is not a plain file name"},
      {R"({"entries":[{"idx":0,"when":1,"tag":".."}]})", "is not a plain file name"},
      {R"({"entries":[{"idx":0,"when":1,"tag":"x..y"}]})", "is not a plain file name"},
      {R"({"entries":[{"idx":0,"when":1,"tag":""}]})", "is not a plain file name"},
      {R"({"entries":[{"idx":0,"when":1,"tag":"a\u0000b"}]})", "is not a plain file name"},
      {R"({"entries":[]} x)", "at line 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto j = mig::parse_migration_journal(c.text);
    ASSERT_FALSE(j.has_value());
    EXPECT_EQ(j.error().kind, ErrorKind::Json);
    EXPECT_NE(j.error().text.find(c.error_part), std::string::npos) << j.error().text;
  }
}

// Needs a stable sort on the unsigned value. Both entries with idx 1 must come out as b1, b2, the
// order they went in. If idx were compared as a signed 32-bit number, 4000000000 would turn into
// -294967296 and "big" would come first instead of last.
TEST(MigrationJournal, SortsByIdxKeepingJournalOrderForEqualIdx) {
  std::vector<mig::MigrationJournalEntry> entries = {
      {2, 0, "c"}, {1, 0, "b1"}, {4000000000u, 0, "big"}, {1, 0, "b2"}, {0, 0, "a"}};
  std::vector<std::string> tags;
  for (const auto& e : mig::sort_journal_entries(entries)) tags.push_back(e.tag);
  EXPECT_EQ(tags, (std::vector<std::string>{"a", "b1", "b2", "c", "big"}));
}

// The split looks only for the breakpoint marker, which may stand in the middle of a line, and
// never at semicolons: `B; C;` stays one piece. Pieces left empty after trimming are dropped, so a
// text made only of markers yields no statements.
TEST(MigrationStatements, SplitsAtBreakpointsAndTrimsUnicodeWhiteSpace) {
  struct Case {
    std::string sql;
    std::vector<std::string> pieces;
  };
  // The bytes trimmed in the long case are U+00A0, U+3000 and U+2028, next to plain CR and LF.
  // Literals are broken before `A` and `B` because a hex escape swallows every hex digit after it:
  // `\xA0A` would be read as one escape, too large for a char.
  std::vector<Case> cases = {
      {"", {}},
      {" \n\t", {}},
      {"--> statement-breakpoint\n--> statement-breakpoint", {}},
      {"SELECT 1;", {"SELECT 1;"}},
      {"A;\n--> statement-breakpoint\nB;", {"A;", "B;"}},
      {"A;--> statement-breakpointB;--> statement-breakpoint", {"A;", "B;"}},
      {"\xC2\xA0"
       "A;\xE3\x80\x80\r\n--> statement-breakpoint\r\n\xE2\x80\xA8"
       "B; C;\n",
       {"A;", "B; C;"}},
      {"\xEF\xBB\xBF"
       "A;",
       {"\xEF\xBB\xBF"
        "A;"}},  // a byte-order mark is no white space
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    auto pieces = mig::split_migration_statements(c.sql);
    EXPECT_EQ(std::vector<std::string>(pieces.begin(), pieces.end()), c.pieces);
  }
}

// Members are built in the order they are declared, and that order matters: the folder comes first
// because the other two take paths from it, and the log variable is set before the connection
// opens, so that opening already runs with logs directed into the scratch folder.
class SchemaTest : public ::testing::Test {
 protected:
  ScratchDir scratch;
  ScopedEnv env_log{"PELLORA_LOG_DIR", (scratch / "logs").string()};
  mig::MigrationConnection conn = open(scratch / "test.db");  // closed before the scratch folder goes

  // Checks with EXPECT because the ASSERT macros contain a plain `return` and cannot be used in a
  // function that returns a value. The connection is moved out of the result to the caller.
  static mig::MigrationConnection open(const fs::path& path) {
    auto c = mig::MigrationConnection::open(path);
    EXPECT_TRUE(c.has_value()) << c.error().text;
    return std::move(*c);
  }
};

// A migration counts as reflected only when it has at least one statement and each of them is a
// recognised kind whose named object is already in the schema. One statement that is absent or not
// recognised makes the whole answer false.
TEST_F(SchemaTest, ReflectedInSchemaLooksAtBackquotedNamesOnly) {
  // The second table's real name is `we"ird)`; the doubled quote is SQL escaping inside a quoted
  // name. It shows that the column lookup copes with names holding a quote and a bracket.
  exec_ok(conn.db(), "CREATE TABLE users (id integer, email text); CREATE INDEX users_email_idx ON users (email);"
                     "CREATE TABLE \"we\"\"ird)\" (c integer);");
  struct Case {
    std::string sql;
    bool reflected;
  };
  // Keywords match in either case, but the spacing must be exact (two blanks after CREATE fail)
  // and names are case-sensitive, so `Users` is not `users`. The two-statement cases show the
  // all-or-nothing rule: table plus index gives true, while the same table followed by an INSERT
  // gives false, although the table exists. DROP and RENAME give false even though the names they
  // mention exist.
  std::vector<Case> cases = {
      {"CREATE TABLE `users` (`id` integer);", true},
      {"create table `users` (`other` integer);", true},  // names only: other columns still count
      {"CREATE TABLE users (id integer);", false},
      {"CREATE  TABLE `users` (`id` integer);", false},
      {"CREATE TABLE `Users` (`id` integer);", false},
      {"CREATE TABLE `orders` (`id` integer);", false},
      {"CREATE INDEX `users_email_idx` ON `users` (`email`);", true},
      {"CREATE UNIQUE INDEX `users_email_idx` ON `users` (`email`);", true},
      {"CREATE INDEX `users_phone_idx` ON `users` (`phone`);", false},
      {"CREATE INDEX `users` ON `users` (`email`);", false},  // a table is no index
      {"ALTER TABLE `users` ADD `email` text;", true},
      {"ALTER TABLE `users` ADD COLUMN `email` text;", true},
      {"ALTER TABLE `users` ADD email text;", false},
      {"ALTER TABLE `users` ADD `phone` text;", false},
      {"ALTER TABLE `users` RENAME `email` TO `mail`;", false},
      {"ALTER TABLE `we\"ird)` ADD `c` integer;", true},  // a name that needs quoting is looked up exactly
      {"ALTER TABLE `we\"ird)` ADD `d` integer;", false},
      {"CREATE TABLE `users` (`id` integer);\n--> statement-breakpoint\nCREATE INDEX `users_email_idx` ON `users` (`email`);",
       true},
      {"CREATE TABLE `users` (`id` integer);\n--> statement-breakpoint\nINSERT INTO `users` VALUES (1, 'a');", false},
      {"CREATE TABLE `users", true},  // an unpaired backquote still names what follows it
      {"", false},
      {"--> statement-breakpoint", false},
      {"DROP TABLE `users`;", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    auto r = mig::migration_reflected_in_schema(conn, c.sql);
    ASSERT_TRUE(r.has_value()) << r.error().text;
    EXPECT_EQ(*r, c.reflected);
  }
}

TEST(SchemaSnapshot, NewestSnapshotHasTheGreatestNumber) {
  struct Case {
    std::vector<std::string> files;
    std::optional<std::string> chosen;
  };
  // The part before `_snapshot.json` is compared as a number that must fit 32 unsigned bits:
  // 4294967295 wins over 1, while 4294967296 is passed over and 3 is chosen. One leading plus is
  // accepted, so `+7` beats 6, but a minus sign, a second plus, a blank, a letter or a suffix in
  // other case rules the file out.
  std::vector<Case> cases = {
      {{"0001_snapshot.json", "0010_snapshot.json", "0002_snapshot.json", "_journal.json"}, "0010_snapshot.json"},
      {{"_snapshot.json", "-1_snapshot.json", "5_SNAPSHOT.json", "4294967296_snapshot.json", "3_snapshot.json",
        "x3_snapshot.json", "3 _snapshot.json", "++9_snapshot.json"},
       "3_snapshot.json"},
      {{"+7_snapshot.json", "6_snapshot.json"}, "+7_snapshot.json"},
      {{"4294967295_snapshot.json", "1_snapshot.json"}, "4294967295_snapshot.json"},
      {{"_journal.json", std::string("9\xff_snapshot.json")}, std::nullopt},
      {{}, std::nullopt},
  };
  ScratchDir scratch;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Every case gets a folder of its own, named by its index, so files from one case cannot be
    // chosen in another.
    fs::path meta = scratch / std::to_string(i);
    fs::create_directories(meta);
    for (const auto& f : cases[i].files) write_text(meta / f, "{}");
    auto chosen = mig::newest_snapshot(meta);
    ASSERT_TRUE(chosen.has_value());
    SCOPED_TRACE(i);
    // A folder without a usable snapshot is a success holding an empty optional, not an error,
    // which is why the outer result is asserted before the inner one is looked at.
    if (cases[i].chosen) {
      ASSERT_TRUE(chosen->has_value());
      EXPECT_EQ((*chosen)->filename().string(), *cases[i].chosen);
    } else {
      EXPECT_FALSE(chosen->has_value());
    }
  }
}

// The check runs one way: everything the snapshot names must be in the database, but extra
// database objects, such as posts when only users is listed, are no error.
TEST_F(SchemaTest, VerificationReportsTheFirstMissingObject) {
  exec_ok(conn.db(), "CREATE TABLE users (id integer); CREATE TABLE posts (id integer, user_id integer);"
                     "CREATE INDEX posts_user_idx ON posts (user_id);");
  struct Case {
    std::string snapshot;  // empty: no snapshot file
    std::optional<std::string> error;
  };
  // Parts of an unexpected shape (a top-level array, a table given as 5, indexes given as a
  // string) are treated as naming nothing, whereas text that is not valid JSON is an error. Names
  // are visited in ascending order, so accounts is reported before zebras although it is written
  // second. The index case named users fails because only a table bears that name.
  std::vector<Case> cases = {
      {"", std::nullopt},
      {R"([1, 2])", std::nullopt},
      {R"({"version": "6"})", std::nullopt},
      {R"({"tables": {"users": {"columns": {"id": {}}}, "posts": {"columns": {"user_id": {}}, "indexes": {"posts_user_idx": {}}}}})",
       std::nullopt},
      {R"({"tables": {"users": 5, "posts": {"columns": [], "indexes": "x"}}})", std::nullopt},
      {R"({"tables": {"users": {"columns": {"id": {}, "email": {}}}}})",
       "schema verification failed: missing column users.email"},
      {R"({"tables": {"users": {"columns": {"name": {}, "email": {}}}}})",
       "schema verification failed: missing column users.email"},  // ascending order: email before name
      {R"({"tables": {"zebras": {}, "accounts": {}}})", "schema verification failed: missing table accounts"},
      {R"({"tables": {"posts": {"indexes": {"posts_title_idx": {}}}}})",
       "schema verification failed: missing index posts_title_idx"},
      {R"({"tables": {"users": {"indexes": {"users": {}}}}})", "schema verification failed: missing index users"},
      {"{\"tables\": {}} trailing", "at line 1"},
  };
  fs::path migrations = scratch / "migrations";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.snapshot);
    // The folder is rebuilt for each case; otherwise a case without a snapshot would be checked
    // against the file left by the one before.
    fs::remove_all(migrations);
    fs::create_directories(migrations / "meta");
    if (!c.snapshot.empty()) write_text(migrations / "meta" / "0000_snapshot.json", c.snapshot);
    auto s = mig::verify_schema(conn, migrations);
    if (!c.error) {
      EXPECT_TRUE(s.has_value()) << s.error().text;
    } else {
      ASSERT_FALSE(s.has_value());
      EXPECT_NE(s.error().text.find(*c.error), std::string::npos) << s.error().text;
    }
  }
  fs::remove_all(migrations);
  EXPECT_TRUE(mig::verify_schema(conn, migrations).has_value());  // no meta folder at all
}

// Adoption marks the journal's migrations as applied in a database that already has tables but no
// migration rows. The steps go through a database without tables, a failure half-way, a success
// and a repeat, all on one connection, so their order matters.
TEST_F(SchemaTest, AdoptionRecordsAllEntriesOrNone) {
  MigrationsFolder folder(scratch / "migrations");
  folder.add("0000_a", "CREATE TABLE `a` (x);");
  folder.add("0001_b", "CREATE TABLE `b` (x);");
  auto entries = mig::read_migration_journal(folder.path() / "meta" / "_journal.json")->entries;

  // No tables of its own: no adoption.
  EXPECT_FALSE(mig::adopt_existing_database(conn, folder.path(), entries).value());

  // This one table, which no migration names, is enough to make the database count as existing.
  // The migrations table that opening the connection creates did not count in the call above.
  exec_ok(conn.db(), "CREATE TABLE things (x)");
  // Only the second file is removed, so the first entry can still be read before the failure. The
  // checks that follow then prove that no row for it stays behind and that no transaction is left
  // open.
  fs::remove(folder.path() / "0001_b.sql");
  auto failed = mig::adopt_existing_database(conn, folder.path(), entries);
  ASSERT_FALSE(failed.has_value());
  // With a start position of 0, `rfind` can match only at the beginning, so this tests for a
  // prefix. The system's own reason follows the colon and is left unchecked.
  EXPECT_EQ(failed.error().text.rfind("failed to read " + (folder.path() / "0001_b.sql").string() + ": ", 0), 0u)
      << failed.error().text;
  EXPECT_EQ(conn.migration_row_count().value(), 0);
  EXPECT_FALSE(conn.db().in_transaction());

  write_text(folder.path() / "0001_b.sql", "CREATE TABLE `b` (x);");
  EXPECT_TRUE(mig::adopt_existing_database(conn, folder.path(), entries).value());
  EXPECT_EQ(conn.migration_row_count().value(), 2);
  // The recorded hash is the SHA-256 of the file's text, so editing a migration file after
  // adoption would give a hash that is not in the table.
  EXPECT_TRUE(conn.migration_hash_exists(common::sha256_hex("CREATE TABLE `b` (x);")).value());
  EXPECT_FALSE(conn.sqlite_object_exists("table", "a").value());  // nothing was run
  // Rows present now: no second adoption.
  EXPECT_FALSE(mig::adopt_existing_database(conn, folder.path(), entries).value());
}

// The fixture's opening of the connection is what creates the table; the test itself runs no
// setup. SQLite keeps the text of the CREATE statement, so line breaks and indentation count too.
// SERIAL is not INTEGER to SQLite, hence `id` is no alias of the rowid and gets no automatic
// number.
TEST_F(SchemaTest, MigrationsTableIsCreatedWithItsExactStatement) {
  auto sql = query(conn.db(), "SELECT sql FROM sqlite_master WHERE name = '__drizzle_migrations'");
  EXPECT_EQ(sql, std::vector<std::string>{"CREATE TABLE \"__drizzle_migrations\" (\n          id SERIAL PRIMARY KEY,\n"
                                          "          hash text NOT NULL,\n          created_at numeric\n        )"});
}

}  // namespace
}  // namespace pellora::supervisor::testing
