/*
 * Builds a runtime state from child records, compares its JSON text byte for byte and writes it to
 * disk. A child record becomes a snapshot, the snapshot is stored under a service name, and the
 * whole state is then turned into text. The tests fix the layout, which values a snapshot takes
 * over, and that a failed write leaves the previous file as it was.
 */
#include <sys/stat.h>

#include "pellora/common/json_strict.h"
#include "runtime_state.h"
#include "test_support.h"

using namespace pellora::supervisor;
using namespace pellora::supervisor::testing;
using namespace std::chrono;

namespace {
// Counts from the Unix epoch, so at(100) is written as 1970-01-01T00:01:40Z.
WallTime at(long long seconds, long long nanos = 0) {
  return WallTime(duration_cast<nanoseconds>(std::chrono::seconds(seconds)) + nanoseconds(nanos));
}
}  // namespace

TEST(RuntimeState, ExactLayoutWithNullsEscapesAndNegativeExitCode) {
  RuntimeState s = make_runtime_state("id \"q\" \\ \x01\t\n\r\b\f é", "rid", at(0));
  s.supervisor_pid = 42;
  ChildRecord core;
  core.name = "core";
  core.started_at = at(1772348709);                  // 2026-03-01T07:05:09Z
  core.last_healthy_at = at(1772348709, 120000000);  // .120
  core.version = "1.2.3";
  core.port = 43120;
  core.http_url = "http://127.0.0.1:43120";
  core.ws_url = "ws://127.0.0.1:43120";
  core.last_exit_code = -1073741819;
  // The largest unsigned 32-bit value; handled as signed it would print as -1.
  core.restart_count = 4294967295u;
  // The record has no child, so the pid is written as null although the port, version and exit
  // code are filled in.
  set_service_status(s, "core", service_snapshot(core, ServiceState::Unhealthy));
  // Had the unknown name reached a service, core's status or one of the null blocks below would
  // differ from the expected text.
  set_service_status(s, "nonsense", service_snapshot(core, ServiceState::Ready));  // dropped
  // Fraction digits follow the value: whole seconds print none, 120000000 ns prints .120, and
  // 123456700 ns needs all nine digits.
  s.written_at = at(1772348709, 123456700);

  // The block of a service that never received a snapshot, shared by agent, vision and ui. It
  // starts with a line break and ends with the closing brace, so it fits directly behind an
  // opening one.
  const std::string nulls = R"(
    "pid": null,
    "status": "STOPPED",
    "startedAt": null,
    "version": null,
    "port": null,
    "httpUrl": null,
    "wsUrl": null,
    "lastExitCode": null,
    "restartCount": 0,
    "lastHealthyAt": null
  })";
  const std::string expected = "{\n"
                               "  \"schemaVersion\": 1,\n"
                               "  \"installationId\": \"id \\\"q\\\" \\\\ \\u0001\\t\\n\\r\\b\\f é\",\n"
                               "  \"runtimeInstanceId\": \"rid\",\n"
                               "  \"supervisorPid\": 42,\n"
                               "  \"supervisorVersion\": \"0.6.7\",\n"
                               "  \"writtenAt\": \"2026-03-01T07:05:09.123456700Z\",\n"
                               "  \"core\": {\n"
                               "    \"pid\": null,\n"
                               "    \"status\": \"UNHEALTHY\",\n"
                               "    \"startedAt\": \"2026-03-01T07:05:09Z\",\n"
                               "    \"version\": \"1.2.3\",\n"
                               "    \"port\": 43120,\n"
                               "    \"httpUrl\": \"http://127.0.0.1:43120\",\n"
                               "    \"wsUrl\": \"ws://127.0.0.1:43120\",\n"
                               "    \"lastExitCode\": -1073741819,\n"
                               "    \"restartCount\": 4294967295,\n"
                               "    \"lastHealthyAt\": \"2026-03-01T07:05:09.120Z\"\n"
                               "  },\n"
                               "  \"agent\": {" +
                               nulls +
                               ",\n"
                               "  \"vision\": {" +
                               nulls +
                               ",\n"
                               "  \"ui\": {" +
                               nulls +
                               "\n"
                               "}\n";
  EXPECT_EQ(runtime_state_text(s), expected);
}

TEST(RuntimeState, SnapshotTakesPidOfTheRunningChildOnly) {
  ChildRecord r;
  r.name = "vision";
  r.restart_count = 2;
  EXPECT_FALSE(service_snapshot(r, ServiceState::Restarting).pid);
  // The pid lives in the optional child, which must exist before it can be set.
  r.child.emplace();
  r.child->pid = 1234;
  auto snap = service_snapshot(r, ServiceState::Ready);
  EXPECT_EQ(snap.pid, 1234u);
  EXPECT_EQ(snap.restart_count, 2u);

  RuntimeState s = make_runtime_state("i", "r", at(0));
  set_service_status(s, "vision", snap);
  // Changes the status of all four services, including the three that never had a snapshot.
  mark_all_stopping(s);
  for (auto* svc : {&s.core, &s.agent, &s.vision, &s.ui}) EXPECT_EQ(svc->status, ServiceState::Stopping);
  EXPECT_EQ(s.vision.pid, 1234u);  // the last snapshot's pid stays
}

TEST(RuntimeState, WriteCreatesFolderSetsWrittenAtAndKeepsOldFileOnFailure) {
  ScratchDir dir;
  RuntimeState s = make_runtime_state("i", "r", at(0));
  // Neither nested nor runtime exists yet, so the write has to create both levels.
  auto path = dir / "nested/runtime/runtime.json";
  ASSERT_TRUE(write_runtime_json(s, path, at(100)));
  EXPECT_EQ(s.written_at, at(100));
  auto first = read_text(path);
  EXPECT_NE(first.find("\"writtenAt\": \"1970-01-01T00:01:40Z\""), std::string::npos);
  // The temporary file takes the target's name with the extension swapped, and must be gone after
  // a successful write.
  EXPECT_FALSE(std::filesystem::exists(dir / "nested/runtime/runtime.tmp"));

  // runtime.tmp cannot be created: a folder stands in its place.
  std::filesystem::create_directories(dir / "nested/runtime/runtime.tmp/x");
  // The blocking folder contains x, so simply removing the path would not clear it. The new time,
  // 200, would show up in the file if it were replaced after all.
  auto failed = write_runtime_json(s, path, at(200));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, pellora::common::ErrorKind::Io);
  EXPECT_EQ(read_text(path), first);

  // Text that is not UTF-8 cannot be written as JSON.
  std::filesystem::remove_all(dir / "nested/runtime/runtime.tmp");
  // The byte 0xFF never occurs in UTF-8. With the blocking folder removed first, the error can
  // only come from the text, hence Json and not Io.
  s.installation_id = "\xff";
  auto bad = write_runtime_json(s, path, at(300));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, pellora::common::ErrorKind::Json);
  EXPECT_EQ(read_text(path), first);
}
