/*
 * Writes small JSON files into a scratch folder, reads them back as restart, shutdown or update
 * requests, and compares the parsed values, the log notice or the kind of error. The tables pair
 * an input with its expected outcome, so a new rule for the format usually means a new row. The
 * last test covers what happens to the file itself: its name after a failure and how its presence
 * is detected.
 */
#include "requests/apply_update_request.h"
#include "requests/request_files.h"
#include "test_support.h"

using namespace pellora::supervisor;
using namespace pellora::supervisor::testing;
using pellora::common::ErrorKind;

TEST(RequestReading, RestartRecordsAndNotices) {
  ScratchDir dir;
  // An unknown key and a null targetVersion are accepted. The failing rows each carry one flaw: a
  // leading byte order mark, a number in place of a string, a missing reason, a repeated key, text
  // after the object, an array at the top.
  struct Case {
    const char* text;
    const char* notice;  // nullptr: the read fails
  } cases[] = {
      {R"({"requestedAt":"1700000000","reason":"update"})",
       "runtime restart requested: reason=update, target=None, requested_at=1700000000"},
      {R"({"requestedAt":"1","reason":"update","targetVersion":null,"extra":[1]})",
       "runtime restart requested: reason=update, target=None, requested_at=1"},
      {R"({"requestedAt":"1","reason":"","targetVersion":"0.6.7"})",
       "runtime restart requested: reason=, target=Some(\"0.6.7\"), requested_at=1"},
      {"{\"requestedAt\":\"1\",\"reason\":\"r\",\"targetVersion\":\"a\\\"b\\\\c\\td\\u0001\"}",
       "runtime restart requested: reason=r, target=Some(\"a\\\"b\\\\c\\td\\u{1}\"), requested_at=1"},
      {"\xEF\xBB\xBF{\"requestedAt\":\"1\",\"reason\":\"r\"}", nullptr},
      {R"({"requestedAt":1,"reason":"r"})", nullptr},
      {R"({"requestedAt":"1"})", nullptr},
      {R"({"requestedAt":"1","reason":"r","reason":"s"})", nullptr},
      {R"({"requestedAt":"1","reason":"r"} {})", nullptr},
      {R"(["requestedAt"])", nullptr},
  };
  for (const auto& c : cases) {
    write_text(dir / "restart-request.json", c.text);
    auto r = read_restart_request(dir / "restart-request.json");
    if (!c.notice) {
      ASSERT_FALSE(r) << c.text;
      EXPECT_EQ(r.error().kind, ErrorKind::Json) << r.error().text;
      continue;
    }
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(restart_notice(*r), c.notice);
  }
  // A lone 0xFF byte is not valid UTF-8, and that is reported as Io, unlike malformed JSON text.
  write_text(dir / "bad.json", "\xFF");
  EXPECT_EQ(read_restart_request(dir / "bad.json").error().kind, ErrorKind::Io);
}

TEST(RequestReading, ShutdownAndApplyUpdateRecords) {
  ScratchDir dir;
  write_text(dir / "s.json",
             R"({"requestId":"r1","requestedAt":"t","actorUserId":"u","familyId":"f","reason":"because"})");
  auto s = read_shutdown_request(dir / "s.json");
  ASSERT_TRUE(s);
  EXPECT_EQ(shutdown_notice(*s), "runtime shutdown requested: request_id=r1, reason=because, requested_at=t, actor=u");
  // Without familyId the read fails, even though the notice never prints that field.
  write_text(dir / "s.json", R"({"requestId":"r1","requestedAt":"t","actorUserId":"u","reason":"x"})");
  EXPECT_FALSE(read_shutdown_request(dir / "s.json"));

  // Absent and null both give no pid, while 0 is kept as a real value. 4294967295 is the largest
  // 32-bit value, so 4294967296 is refused rather than wrapped to 0.
  struct Case {
    const char* pid_json;
    bool ok;
    std::optional<std::uint32_t> pid;
  } cases[] = {{"", true, std::nullopt},
               {",\"supervisorPid\":null", true, std::nullopt},
               {",\"supervisorPid\":0", true, 0u},
               {",\"supervisorPid\":4294967295", true, 4294967295u},
               {",\"supervisorPid\":4294967296", false, {}},
               {",\"supervisorPid\":-1", false, {}},
               {",\"supervisorPid\":1.5", false, {}},
               {",\"supervisorPid\":\"1\"", false, {}}};
  for (const auto& c : cases) {
    // The row's text brings its own leading comma, so an empty one leaves the key out and the
    // object still closes properly.
    write_text(dir / "a.json", std::string(R"({"mode":"inPlaceOverlay","archivePath":"/x.zip","targetVersion":"1",)"
                                           R"("requestedAt":"t")") +
                                   c.pid_json + "}");
    auto a = read_apply_update_request(dir / "a.json");
    ASSERT_EQ(a.has_value(), c.ok) << c.pid_json;
    if (c.ok) {
      EXPECT_EQ(a->supervisor_pid, c.pid);
    }
  }
}

TEST(RequestFiles, FailedNameReplacesOlderOne) {
  ScratchDir dir;
  EXPECT_EQ(failed_request_path(dir / "restart-request.json"), dir / "restart-request.failed.json");
  // The older failed file has to exist before the move, or replacing it would go untested.
  write_text(dir / "restart-request.failed.json", "old");
  write_text(dir / "restart-request.json", "new");
  move_to_failed(dir / "restart-request.json");
  EXPECT_EQ(read_text(dir / "restart-request.failed.json"), "new");
  EXPECT_FALSE(request_present(dir / "restart-request.json"));
  std::filesystem::create_directories(dir / "folder.json");
  EXPECT_TRUE(request_present(dir / "folder.json"));
}
