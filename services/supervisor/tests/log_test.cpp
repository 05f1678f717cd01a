/*
 * Pins down how a child process's output line becomes one structured JSON record, and how log
 * files are shifted through numbered generations. The normalizing tests feed raw lines through a
 * helper with a fixed clock and identity, so whole records can be compared. The rotation tests
 * work on real files in a scratch folder. The last tests call the supervisor's own logging with
 * its limits set in environment variables, then read the resulting files back.
 */
#include "log.h"

#include "test_support.h"

using namespace pellora::supervisor;
using namespace pellora::supervisor::testing;
using pellora::common::Json;

namespace {
// Passed in as the clock, so a record without a usable timestamp gets exactly
// 2026-12-17T01:00:00+00:00: midnight of 17 December plus one hour.
pellora::common::WallTime fixed_now() {
  using namespace std::chrono;
  return sys_days{2026y / December / 17} + 1h;
}
Json normalize(std::string_view line, std::string_view stream = "stdout") {
  return Json::parse(normalize_child_log_line(line, "core", stream, "rid", 42, fixed_now));
}
}  // namespace

TEST(NormalizeChildLine, PlainAndNonObjectLinesKeepDefaults) {
  // Valid JSON that is not an object, and an object followed by extra text, count as plain text:
  // the entire line, outer spaces included, becomes the message.
  for (const char* line : {"hello world", "  spaced  ", "[1,2]", "\"quoted\"", "12", "null", "{\"a\":1} x"}) {
    auto r = normalize(line, "stderr");
    EXPECT_EQ(r["message"], line);
    // With no level in the line, the stream decides the severity: stderr gives error, stdout gives
    // info.
    EXPECT_EQ(r["severity"], "error");
    EXPECT_EQ(r["fields"], Json::object());
    EXPECT_EQ(r["timestamp"], "2026-12-17T01:00:00+00:00");
  }
}

TEST(NormalizeChildLine, RecordLayoutIsSortedAndComplete) {
  std::string text = normalize_child_log_line(R"({"msg":"m","z":{"b":1,"a":2}})", "ui", "stdout", "rid", 7, fixed_now);
  EXPECT_EQ(text, R"({"component":"ui","fields":{"z":{"a":2,"b":1}},"message":"m","pid":7,"runtimeInstanceId":"rid",)"
                  R"("severity":"info","stream":"stdout","timestamp":"2026-12-17T01:00:00+00:00"})");
}

// Where two keys can fill one slot, the first usable one is consumed and the other stays in
// fields, as with T1 and T2. A timestamp of the wrong type falls back to the clock. A non-string
// message makes the raw line the message. Keys the record sets itself, such as pid, cannot be
// overridden by the child and do not reach fields.
TEST(NormalizeChildLine, KeyPairsAndSeverityMapping) {
  struct Case {
    const char* line;
    const char* stream;
    Json want;  // subset of the record
  } cases[] = {
      {R"({"timestamp":"T1","time":"T2","message":"x"})",
       "stdout",
       {{"timestamp", "T1"}, {"fields", {{"time", "T2"}}}}},
      {R"({"time":"T2"})", "stdout", {{"timestamp", "T2"}, {"fields", Json::object()}}},
      {R"({"timestamp":""})", "stdout", {{"timestamp", ""}}},
      {R"({"timestamp":5})", "stdout", {{"timestamp", "2026-12-17T01:00:00+00:00"}, {"fields", Json::object()}}},
      {R"({"level":"WARNING"})", "stdout", {{"severity", "warn"}}},
      {R"({"severity":"Warn","level":"error"})", "stdout", {{"severity", "warn"}, {"fields", {{"level", "error"}}}}},
      {R"({"severity":"fatal"})", "stderr", {{"severity", "error"}}},
      {R"({"severity":"trace"})", "stdout", {{"severity", "info"}}},
      {R"({"severity":" info"})", "stdout", {{"severity", "info"}}},
      {R"({"level":30})", "stderr", {{"severity", "error"}}},
      {R"({"level":"DEBUG"})", "stderr", {{"severity", "debug"}}},
      {R"({"message":5,"msg":"m"})", "stdout", {{"message", R"({"message":5,"msg":"m"})"}, {"fields", {{"msg", "m"}}}}},
      {R"({"msg":"m","component":"x","stream":"y","runtimeInstanceId":"z","pid":1,"k":true})",
       "stdout",
       {{"message", "m"}, {"fields", {{"k", true}}}, {"component", "core"}, {"pid", 42}, {"runtimeInstanceId", "rid"}}},
  };
  for (const auto& c : cases) {
    auto r = normalize(c.line, c.stream);
    // Only the listed keys are compared, but fields is compared as a whole, so a stray extra entry
    // there fails the case.
    for (auto& [k, v] : c.want.items()) EXPECT_EQ(r[k], v) << c.line << " key " << k;
  }
}

class Rotation : public ::testing::Test {
 protected:
  ScratchDir dir;
  void make(const std::string& name, const std::string& content) { write_text(dir / name, content); }
};

// With a limit of 5, generation 5 is deleted, 3 moves to 4, 1 moves to 2 and the current file
// becomes 1. Since 2 was missing, nothing refills 3, and the gap moves up with the files.
TEST_F(Rotation, ShiftsGenerationsAndSkipsGaps) {
  make("core.log.jsonl", "current");
  make("core.log.jsonl.1", "one");
  make("core.log.jsonl.3", "three");
  make("core.log.jsonl.5", "five");
  ASSERT_TRUE(rotate_log_file(dir.path(), "core.log.jsonl", 5));
  EXPECT_EQ(read_text(dir / "core.log.jsonl"), "");
  EXPECT_EQ(read_text(dir / "core.log.jsonl.1"), "current");
  EXPECT_EQ(read_text(dir / "core.log.jsonl.2"), "one");
  EXPECT_FALSE(std::filesystem::exists(dir / "core.log.jsonl.3"));
  EXPECT_EQ(read_text(dir / "core.log.jsonl.4"), "three");
  EXPECT_FALSE(std::filesystem::exists(dir / "core.log.jsonl.5"));  // the old oldest is dropped
}

TEST_F(Rotation, ZeroFilesKeepsOneLikeOne) {
  make("a.log.jsonl", "new");
  make("a.log.jsonl.1", "old");
  ASSERT_TRUE(rotate_log_file(dir.path(), "a.log.jsonl", 0));
  EXPECT_EQ(read_text(dir / "a.log.jsonl.1"), "new");
  EXPECT_FALSE(std::filesystem::exists(dir / "a.log.jsonl.2"));
  // A log that does not exist yet counts as success, not as a failed rotation.
  EXPECT_TRUE(rotate_log_file(dir.path(), "missing.log.jsonl", 5));
}

TEST_F(Rotation, StartupScanPicksLogFilesByName) {
  for (const char* name : {"notes.log", "core.log.jsonl", "notes.log.jsonl.log", "x.LOG", "core.log.jsonl.2", "log"}) {
    // All files have the same size, so the name alone decides which are rotated. Matching is
    // case-sensitive, and numbered generations are not rotated again.
    make(name, "0123456789");
  }
  rotate_oversized_logs(dir.path(), {10, 5});
  EXPECT_TRUE(std::filesystem::exists(dir / "notes.log.1"));
  EXPECT_TRUE(std::filesystem::exists(dir / "core.log.jsonl.1"));
  EXPECT_FALSE(std::filesystem::exists(dir / "notes.log.jsonl.log.1"));
  EXPECT_FALSE(std::filesystem::exists(dir / "x.LOG.1"));
  EXPECT_FALSE(std::filesystem::exists(dir / "core.log.jsonl.2.1"));
  rotate_oversized_logs(dir / "missing", {10, 5});  // no folder: silently nothing
}

TEST(LogEvent, MaxBytesZeroPutsEveryRecordInAFreshFile) {
  ScratchDir dir;
  ScopedEnv logdir("PELLORA_LOG_DIR", dir.path().string());
  ScopedEnv max("PELLORA_LOG_MAX_BYTES", "0");
  ScopedEnv files("PELLORA_LOG_MAX_FILES", "3");
  // Each write first shifts the earlier files, so after four writes record 3 is current and record
  // 0 has reached generation 3, the last one kept. The stderr record goes to a separate file and
  // does not disturb this count.
  for (int i = 0; i < 4; ++i) log_event("stdout", "info", "record " + std::to_string(i));
  log_event("stderr", "error", "bad", Json{{"b", 1}, {"a", 2}});
  EXPECT_EQ(read_lines(dir / "supervisor.log.jsonl").size(), 1u);
  auto last = Json::parse(read_lines(dir / "supervisor.log.jsonl").at(0));
  EXPECT_EQ(last["message"], "record 3");
  EXPECT_EQ(last["runtimeInstanceId"], nullptr);
  EXPECT_EQ(last["component"], "supervisor");
  EXPECT_EQ(Json::parse(read_text(dir / "supervisor.log.jsonl.3"))["message"], "record 0");
  EXPECT_FALSE(std::filesystem::exists(dir / "supervisor.log.jsonl.4"));
  std::string err = read_text(dir / "supervisor.err.log.jsonl");
  EXPECT_NE(err.find(R"("fields":{"a":2,"b":1})"), std::string::npos) << err;
  EXPECT_EQ(err.back(), '\n');
}

TEST(LogEvent, HugeNumberSettingsAreHeldToTheirLimitsAndSaidOnce) {
  ScratchDir dir;
  ScopedEnv logdir("PELLORA_LOG_DIR", dir.path().string());
  ScopedEnv max("PELLORA_LOG_MAX_BYTES", "0");
  // Rotating through every generation up to this number would never end.
  ScopedEnv files("PELLORA_LOG_MAX_FILES", "18446744073709551615");
  for (int i = 0; i < 3; ++i) log_event("stdout", "info", "record " + std::to_string(i));
  EXPECT_EQ(log_settings_from_env().max_files, 100u);
  std::vector<std::string> notices;
  // Each record sits in its own generation here, so the notice has to be searched for across the
  // whole folder.
  for (const auto& name : names_in(dir.path())) {
    for (const auto& line : read_lines(dir / name)) {
      auto record = Json::parse(line);
      if (record["severity"] == "warn") notices.push_back(record["message"]);
    }
  }
  EXPECT_EQ(notices,
            std::vector<std::string>{"PELLORA_LOG_MAX_FILES=18446744073709551615 is above its limit; using 100"});
}
