/*
 * Checks start-up from folder resolution to the exit of the real supervisor binary. The first
 * cases call the path, installation id and instance report functions directly. The
 * SupervisorProgram cases run the binary in a scratch folder, with settings passed through an
 * environment map, and then judge the exit code, the output and the files left behind. The last
 * case forks by hand because it needs the standard descriptors closed before the program starts.
 */
#include <functional>

#include "paths.h"
#include "pellora/common/json_strict.h"
#include "pellora/platform/instance_lock.h"
#include "startup/installation_id.h"
#include "startup/supervisor_main.h"
#include "test_support.h"

using namespace pellora::supervisor;
using namespace pellora::supervisor::testing;
using pellora::common::Json;

namespace {
const std::filesystem::path kBin = PELLORA_SUPERVISOR_BIN;

// Returns the message of each log line in file order, not just progress lines. A line that is not
// JSON makes the parse throw, so stray text in the log fails the test too.
std::vector<std::string> progress_messages(const std::filesystem::path& log) {
  std::vector<std::string> out;
  for (auto& line : read_lines(log)) out.push_back(Json::parse(line)["message"]);
  return out;
}
}  // namespace

TEST(Paths, PelloraWinsEvenWhenEmptyThenLegacyThenWorkingFolder) {
  ScopedEnv a("PELLORA_RUNTIME_DIR", std::nullopt);
  ScopedEnv b("VESSA_RUNTIME_DIR", "/legacy/runtime");
  EXPECT_EQ(resolve_folder("PELLORA_RUNTIME_DIR", "runtime"), "/legacy/runtime");
  // Set but empty still beats the legacy variable, so the result is an empty path. The program
  // refuses such a setting later, as the fatal path cases below show.
  ScopedEnv c("PELLORA_RUNTIME_DIR", "");
  EXPECT_EQ(resolve_folder("PELLORA_RUNTIME_DIR", "runtime"), "");
  ScopedEnv d("PELLORA_DATA_DIR", std::nullopt);
  ScopedEnv e("VESSA_DATA_DIR", std::nullopt);
  // With neither variable set, the default name is joined to the current working folder.
  EXPECT_EQ(resolve_folder("PELLORA_DATA_DIR", "data"), std::filesystem::current_path() / "data");
  auto p = supervisor_paths_from("rt", "dt", "lg");
  EXPECT_EQ(p.core_ready_path, "rt/core.ready.json");
  EXPECT_EQ(p.installation_id_path, "dt/installation.id");
}

TEST(InstallationId, CreatedOnceAndReadTrimmed) {
  ScratchDir dir;
  // The scratch folder has no data folder yet, so creating the id has to create its parent as
  // well.
  auto created = load_or_create_installation_id(dir / "data/installation.id");
  ASSERT_TRUE(created);
  EXPECT_EQ(created->size(), 36u);
  // The file holds the id plus one line feed, while the returned value has no line feed.
  EXPECT_EQ(read_text(dir / "data/installation.id"), *created + "\n");
  struct Case {
    const char* content;
    const char* id;
  } cases[] = {{"  abc \r\n", "abc"}, {"", ""}, {" \n\t", ""}, {"x y", "x y"}, {"\xC2\xA0z\xE2\x80\x83", "z"}};
  for (const auto& c : cases) {
    write_text(dir / "id", c.content);
    // An empty or blank file yields an empty id rather than a new one. Trimming works on both
    // ends, including multi-byte characters, and keeps the inner space of "x y".
    EXPECT_EQ(load_or_create_installation_id(dir / "id").value(), c.id);
    EXPECT_EQ(read_text(dir / "id"), c.content);  // never rewritten
  }
  // The byte 0xFF cannot occur in UTF-8, so the read fails instead of passing on a broken id.
  write_text(dir / "bad", "\xFF");
  EXPECT_FALSE(load_or_create_installation_id(dir / "bad"));
}

TEST(ReportRunningInstance, PrintsFileWithLineFeed) {
  ScratchDir dir;
  // A missing file counts as success, whereas an unreadable text is an error. The printed output
  // itself is checked in SecondInstancePrintsRuntimeJsonAndExitsZero.
  EXPECT_TRUE(report_running_instance(dir / "missing.json"));
  write_text(dir / "bad.json", "\xFF");
  EXPECT_FALSE(report_running_instance(dir / "bad.json"));
}

class SupervisorProgram : public ::testing::Test {
 public:
  ScratchDir dir;
  // Must stay declared after dir, because members are initialised in declaration order and this
  // initialiser reads dir's path. Tests change the map before run(), which passes it to the
  // program.
  std::map<std::string, std::string> env{{"PELLORA_INSTALL_ROOT", dir.path().string()}};
  ProgramResult run() { return run_program(kBin, dir.path(), env); }
};

TEST_F(SupervisorProgram, FreshFolderGetsFoldersIdAndLogs) {
  // A core that becomes ready and then asks the supervisor to stop, as a console stop would.
  env["PELLORA_CORE_COMMAND"] = std::string(PELLORA_FAKE_CHILD_BIN) + " core signal_parent_after_ms=300";
  auto r = run();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(std::filesystem::is_directory(dir / "runtime"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "data"));
  auto id = read_text(dir / "data/installation.id");
  // 36 characters of id and the line feed.
  EXPECT_EQ(id.size(), 37u);
  auto messages = progress_messages(dir / "logs/supervisor.log.jsonl");
  // An assertion rather than an expectation, since messages[0] below needs the element to exist.
  ASSERT_GE(messages.size(), 3u);
  EXPECT_EQ(messages[0], "bootstrap progress 3% Konfiguration wird geladen");
  EXPECT_NE(std::find(messages.begin(), messages.end(), "pellora-supervisor starting"), messages.end());
  EXPECT_NE(
      std::find(messages.begin(), messages.end(), "bootstrap progress 19% Windows-Voraussetzungen werden geprüft"),
      messages.end());
  EXPECT_NE(std::find(messages.begin(), messages.end(), "bootstrap finished Pellora ist bereit."), messages.end());
  // An ordered stop leaves STOPPING as the last status on disk; no later write turns it into
  // STOPPED.
  EXPECT_EQ(Json::parse(read_text(dir / "runtime/runtime.json"))["core"]["status"], "STOPPING");
  // The lock is free again once the program has ended.
  auto lock = pellora::platform::acquire_instance_lock(dir / "runtime/supervisor.lock");
  // Two levels: the outer result says whether the attempt worked, the inner optional whether the
  // lock was obtained.
  ASSERT_TRUE(lock);
  EXPECT_TRUE(lock->has_value());
}

TEST_F(SupervisorProgram, SecondInstancePrintsRuntimeJsonAndExitsZero) {
  std::filesystem::create_directories(dir / "runtime");
  write_text(dir / "runtime/runtime.json", "{\n  \"schemaVersion\": 1\n}\n");
  // Held by this process until the test ends, so the program started below finds the lock taken.
  auto lock = pellora::platform::acquire_instance_lock(dir / "runtime/supervisor.lock");
  ASSERT_TRUE(lock && lock->has_value());
  auto r = run();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The file's own line feed is followed by one more from the report.
  EXPECT_EQ(r.out, "{\n  \"schemaVersion\": 1\n}\n\n");
  auto messages = progress_messages(dir / "logs/supervisor.log.jsonl");
  EXPECT_EQ(messages.back(), "bootstrap finished Pellora laeuft bereits.");
}

TEST_F(SupervisorProgram, BadInputsTakeTheFatalPathNamingTheCause) {
  struct Case {
    std::function<void(SupervisorProgram&)> setup;
    const char* needle;
  } cases[] = {
      {[](SupervisorProgram& t) { write_text(t.dir / "current.json", "{oops"); }, "at line 1"},
      {[](SupervisorProgram& t) { write_text(t.dir / "data/config/launcher.env", "A=\xFF\n"); }, "launcher.env"},
      {[](SupervisorProgram& t) { write_text(t.dir / "data/installation.id", "\xFE"); }, "installation.id"},
      {[](SupervisorProgram& t) {
         // A plain file stands where a parent folder is needed, so the log folder cannot be
         // created below it.
         write_text(t.dir / "blocker", "file");
         t.env["PELLORA_LOG_DIR"] = (t.dir / "blocker" / "logs").string();
       },
       "blocker"},
      // A folder setting that is set but empty counts as set: the error names the setting.
      {[](SupervisorProgram& t) { t.env["PELLORA_RUNTIME_DIR"] = ""; },
       "PELLORA_RUNTIME_DIR is set but empty: name a folder, or unset it to use the default\n"},
      {[](SupervisorProgram& t) { t.env["VESSA_DATA_DIR"] = ""; },
       "VESSA_DATA_DIR is set but empty: name a folder, or unset it to use the default\n"},
  };
  for (auto& c : cases) {
    // The cases share one scratch folder. Without this clean-up the broken current.json of the
    // first case, or an earlier bad setting, could fail a later run before its own cause is
    // reached.
    std::filesystem::remove_all(dir / "data");
    std::filesystem::remove(dir / "current.json");
    for (const char* name : {"PELLORA_LOG_DIR", "PELLORA_RUNTIME_DIR", "VESSA_DATA_DIR"}) env.erase(name);
    c.setup(*this);
    auto r = run();
    EXPECT_EQ(r.exit_code, 1) << c.needle;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(r.err.rfind("pellora-supervisor failed: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.needle), std::string::npos) << r.err;
  }
}

TEST_F(SupervisorProgram, ClosedStandardStreamsDoNotBreakStartUp) {
  // Runs the program with fds 0-2 closed; its files must not land on them.
  pid_t pid = ::fork();
  if (pid == 0) {
    // _exit skips the exit handlers and buffered output that the forked copy inherited from the
    // test process. 126 and 127 tell a failed chdir from a failed exec.
    if (::chdir(dir.path().c_str()) != 0) _exit(126);
    ::clearenv();
    ::setenv("PELLORA_INSTALL_ROOT", dir.path().c_str(), 1);
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    ::setenv("PELLORA_SKIP_MIGRATIONS", "1", 1);
    ::setenv("PELLORA_CORE_COMMAND", (std::string(PELLORA_FAKE_CHILD_BIN) + " core signal_parent_after_ms=300").c_str(),
             1);
    ::close(0);
    ::close(1);
    ::close(2);
    ::execl(kBin.c_str(), kBin.c_str(), static_cast<char*>(nullptr));
    // Reached only if execl failed, as a successful exec does not return.
    _exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // WEXITSTATUS has a meaning only for a normal exit, so that is asserted first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  auto messages = progress_messages(dir / "logs/supervisor.log.jsonl");
  EXPECT_NE(std::find(messages.begin(), messages.end(), "pellora-supervisor starting"), messages.end());
  EXPECT_NE(std::find(messages.begin(), messages.end(), "bootstrap finished Pellora ist bereit."), messages.end());
  // open() hands out the lowest free descriptor, so with 0 to 2 closed the lock file could become
  // descriptor 1 or 2 and collect whatever is printed. An empty file shows that it did not.
  EXPECT_EQ(read_text(dir / "runtime/supervisor.lock"), "");
}
