/*
 * Tests how the kiosk finds the supervisor's runtime.json and what it makes of the content. The
 * path comes from settings, the installation layout or the working folder, all asked through a
 * LookupEnvironment, so the tests can replace them without touching the real process.
 * get_runtime_config then derives the two core addresses from the file, while
 * get_runtime_diagnostics passes on the whole descriptor. Both read the file on each call and
 * return faults as text naming the path.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "pellora/kiosk/command_table.h"
#include "pellora/kiosk/runtime_lookup.h"

namespace pellora::kiosk {
namespace {

namespace fs = std::filesystem;

// The functions in env_ read vars_, program_ and cwd_ at the moment they are called, so a test can
// change these between lookups without rebuilding env_.
class RuntimeLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep test processes that run side by side out of each other's
    // folders.
    root_ = fs::temp_directory_path() / ("kiosk-lookup-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an aborted run with the same process id may have left.
    fs::remove_all(root_);
    fs::create_directories(root_);
    // Asks for the name itself first and then for its older twin: PELLORA_RUNTIME_DIR becomes
    // VESSA_RUNTIME_DIR, where substr(8) cuts off "PELLORA_". A variable set to an empty text
    // counts as found, so it hides the twin.
    env_.env_with_legacy = [this](std::string_view name) -> std::optional<std::string> {
      if (auto it = vars_.find(std::string(name)); it != vars_.end()) return it->second;
      if (name.starts_with("PELLORA_")) {
        if (auto it = vars_.find("VESSA_" + std::string(name.substr(8))); it != vars_.end()) return it->second;
      }
      return std::nullopt;
    };
    env_.program_path = [this] { return program_; };
    env_.current_dir = [this] { return cwd_; };
  }
  void TearDown() override { fs::remove_all(root_); }

  // Creates missing folders and replaces earlier content. The stream is a temporary that closes at
  // the end of its statement, so the text is on disk before the path is returned.
  fs::path write(const fs::path& rel, const std::string& text) {
    fs::path p = root_ / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

  fs::path root_;
  std::map<std::string, std::string> vars_;
  // Empty means that the program's own path is unknown; cwd_ works the same way.
  std::optional<fs::path> program_;
  std::optional<fs::path> cwd_;
  LookupEnvironment env_;
};

// Goes from the weakest source to the strongest and leaves the earlier ones in place, so each step
// shows that the new source wins over all before it.
TEST_F(RuntimeLookupTest, LookupOrderFirstMatchWins) {
  cwd_ = root_ / "work";
  EXPECT_EQ(runtime_descriptor_path(env_), root_ / "work" / "runtime" / "runtime.json");

  // With neither a program path nor a working folder, the path is relative to ".".
  cwd_.reset();
  EXPECT_EQ(runtime_descriptor_path(env_), fs::path(".") / "runtime" / "runtime.json");

  // Installation layout: <root>/versions/<version>/<folder>/<program>.
  const fs::path install = root_ / "install";
  // The install root lies four levels above the program: bin, 0.6.7, versions, install.
  program_ = install / "versions" / "0.6.7" / "bin" / "pellora-kiosk";
  fs::create_directories(program_->parent_path());
  cwd_ = root_ / "work";
  EXPECT_EQ(runtime_descriptor_path(env_), root_ / "work" / "runtime" / "runtime.json") << "no current.json yet";
  // The layout counts only once current.json exists in the root; the lookup is content with an
  // empty object.
  write("install/current.json", "{}");
  EXPECT_EQ(runtime_descriptor_path(env_), install / "runtime" / "runtime.json");

  vars_["VESSA_RUNTIME_DIR"] = "/legacy/dir";
  EXPECT_EQ(runtime_descriptor_path(env_), fs::path("/legacy/dir/runtime.json"));
  vars_["PELLORA_RUNTIME_DIR"] = "/new/dir";
  EXPECT_EQ(runtime_descriptor_path(env_), fs::path("/new/dir/runtime.json"));
  // The older name of the file setting beats even the newer name of the folder setting: both names
  // of one setting are tried before the next setting.
  vars_["VESSA_RUNTIME_FILE"] = "/legacy/file.json";
  EXPECT_EQ(runtime_descriptor_path(env_), fs::path("/legacy/file.json"));
  // Set but empty is still set, so the result is an empty path and the older file setting is not
  // consulted.
  vars_["PELLORA_RUNTIME_FILE"] = "";
  EXPECT_EQ(runtime_descriptor_path(env_), fs::path(""));
}

// "/a/b/prog" has only /a/b, /a and / above it, one level fewer than the installation layout
// needs.
TEST_F(RuntimeLookupTest, ProgramTooCloseToTheRootFallsBackToTheWorkingFolder) {
  cwd_ = root_;
  for (const char* program : {"/a/b/prog", "/prog", "prog"}) {
    program_ = program;
    EXPECT_EQ(runtime_descriptor_path(env_), root_ / "runtime" / "runtime.json") << program;
  }
}

TEST_F(RuntimeLookupTest, EmptyRuntimeFileSettingFailsToRead) {
  vars_["PELLORA_RUNTIME_FILE"] = "";
  vars_["PELLORA_RUNTIME_DIR"] = root_.string();
  // A usable descriptor in the folder setting's place: if the empty file setting were skipped, the
  // call would succeed.
  write("runtime.json", R"({"core":{"httpUrl":"h","wsUrl":"w"}})");
  auto result = get_runtime_config(env_);
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().starts_with("failed to read : ")) << result.error();
  // The path between "read " and the colon is empty, and the reason must not bring a second empty
  // path with it.
  EXPECT_EQ(result.error().find("failed to read : : "), std::string::npos) << result.error();
}

struct ConfigCase {
  std::string text;
  std::string expected;  // compact result, or the error text (prefix when ending with "...")
};

// The suffixes "/api/v1" and "/ws" are appended to the addresses as they stand, so a trailing
// slash doubles and spaces survive. Of repeated keys the last wins. httpUrl is tested before
// wsUrl, so with both null the error names httpUrl. A number too large to hold fails the whole
// text, even under a key the result does not use.
TEST_F(RuntimeLookupTest, RuntimeConfigFromTheDescriptor) {
  const ConfigCase cases[] = {
      {R"({"schemaVersion":1,"core":{"httpUrl":"http://127.0.0.1:8787","wsUrl":"ws://127.0.0.1:8787","pid":4}})",
       R"({"coreHttpUrl":"http://127.0.0.1:8787/api/v1","coreWsUrl":"ws://127.0.0.1:8787/ws"})"},
      {R"({"core":{"httpUrl":"http://h/","wsUrl":" ws://h "}})",
       R"({"coreHttpUrl":"http://h//api/v1","coreWsUrl":" ws://h /ws"})"},
      {R"({"core":{"httpUrl":"a","wsUrl":"b"},"core":{"httpUrl":"c","wsUrl":"d"}})",
       R"({"coreHttpUrl":"c/api/v1","coreWsUrl":"d/ws"})"},
      {R"({"core":{"httpUrl":null,"wsUrl":"ws://h"}})", "runtime descriptor has no core.httpUrl"},
      {R"({"core":{"httpUrl":null,"wsUrl":null}})", "runtime descriptor has no core.httpUrl"},
      {R"({"core":{"httpUrl":"http://h","wsUrl":7}})", "runtime descriptor has no core.wsUrl"},
      {R"({"core":{"httpUrl":"http://h"}})", "runtime descriptor has no core.wsUrl"},
      {"[]", "runtime descriptor has no core object"},
      {R"({"core":null})", "runtime descriptor has no core object"},
      {R"({"ui":{}})", "runtime descriptor has no core object"},
      {"\xEF\xBB\xBF{}", "failed to parse ...unexpected byte-order mark at line 1 column 1"},
      {"{\n  \"core\": }", "failed to parse ...at line 2 column 11"},
      {"{} x", "failed to parse ..."},
      {"", "failed to parse ..."},
      {"{\"core\":\"\xff\"}", "failed to read ...stream did not contain valid UTF-8"},
      // Numbers beyond what the reader can hold are refused like any other fault of the text.
      {R"({"core":{"httpUrl":"h","wsUrl":"w","port":1e400}})", "failed to parse ...at line 1 column 47"},
      {R"({"schemaVersion":-1e400})", "failed to parse ...at line 1 column 23"},
  };
  const fs::path file = root_ / "rt" / "runtime.json";
  vars_["PELLORA_RUNTIME_FILE"] = file.string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    write("rt/runtime.json", c.text);
    auto result = get_runtime_config(env_);
    // Result and error share one text, so a row that should fail but succeeds shows up as a
    // difference.
    std::string got = result ? to_compact_json(*result) : result.error();
    auto dots = c.expected.find("...");
    if (dots == std::string::npos) {
      EXPECT_EQ(got, c.expected);
    } else {
      ASSERT_FALSE(result.has_value());
      // Only the two ends are compared, which leaves the parser's wording in between open.
      EXPECT_TRUE(got.starts_with(c.expected.substr(0, dots) + file.string() + ": ")) << got;
      EXPECT_TRUE(got.ends_with(c.expected.substr(dots + 3))) << got;
    }
  }
}

TEST_F(RuntimeLookupTest, MissingFileNamesPathAndReason) {
  vars_["PELLORA_RUNTIME_DIR"] = (root_ / "nowhere").string();
  auto result = get_runtime_diagnostics(env_);
  ASSERT_FALSE(result.has_value());
  // Error 2 is ENOENT. The path is the complete file name, not just the folder from the setting.
  EXPECT_EQ(result.error(), "failed to read " + (root_ / "nowhere" / "runtime.json").string() +
                                ": No such file or directory (os error 2)");
}

// Keys are sorted at each level and unknown ones are kept. In "ui" the repeated b keeps its last
// value, 3, and moves behind a.
TEST_F(RuntimeLookupTest, DiagnosticsPassTheWholeDescriptorWithSortedKeys) {
  const fs::path file = write("runtime.json",
                              R"({"schemaVersion":1,"installationId":"i","runtimeInstanceId":"r","supervisorPid":9,)"
                              R"("supervisorVersion":"0.6.7","writtenAt":"t","core":{"status":"READY","pid":1},)"
                              R"("agent":null,"vision":{},"ui":{"b":1,"a":2,"b":3}})");
  vars_["PELLORA_RUNTIME_FILE"] = file.string();
  auto result = get_runtime_diagnostics(env_);
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(to_compact_json(*result),
            R"({"runtimeFile":")" + file.string() +
                R"(","descriptor":{"agent":null,"core":{"pid":1,"status":"READY"},"installationId":"i",)"
                R"("runtimeInstanceId":"r","schemaVersion":1,"supervisorPid":9,"supervisorVersion":"0.6.7",)"
                R"("ui":{"a":2,"b":3},"vision":{},"writtenAt":"t"}})");

  // Diagnostics pass on any readable JSON, even an array, whereas the config needs a core object.
  write("runtime.json", "[]");
  EXPECT_EQ(to_compact_json(*get_runtime_diagnostics(env_)),
            R"({"runtimeFile":")" + file.string() + R"(","descriptor":[]})");
  EXPECT_FALSE(get_runtime_config(env_).has_value());
}

// Refusing the text avoids handing on a number that differs from the one in the file.
TEST_F(RuntimeLookupTest, DiagnosticsRefuseNumbersTheReaderCannotHold) {
  const fs::path file = write("runtime.json", "[1e400]");
  vars_["PELLORA_RUNTIME_FILE"] = file.string();
  auto result = get_runtime_diagnostics(env_);
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().starts_with("failed to parse " + file.string() + ": ")) << result.error();
}

TEST_F(RuntimeLookupTest, NestingIsBoundedOnRead) {
  const fs::path file = root_ / "runtime.json";
  vars_["PELLORA_RUNTIME_FILE"] = file.string();
  // A depth of 3 gives "[[[]]]".
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // 64 levels are the most that is accepted; 65 is the first depth refused.
  write("runtime.json", nested(64));
  EXPECT_TRUE(get_runtime_diagnostics(env_).has_value());
  // Deep enough to exhaust the stack of any walk that recurses once per level.
  for (std::size_t depth : {65u, 200000u}) {
    write("runtime.json", nested(depth));
    // Both readers must apply the limit, and a refused depth has to come back as an error text,
    // not as a crash.
    for (const auto& result : {get_runtime_diagnostics(env_), get_runtime_config(env_)}) {
      ASSERT_FALSE(result.has_value()) << depth;
      EXPECT_TRUE(result.error().starts_with("failed to parse " + file.string() + ": nested deeper than"))
          << result.error().substr(0, 200);
    }
  }
}

// The file may change between two calls, so an earlier failure must not be remembered.
TEST_F(RuntimeLookupTest, DescriptorIsReadAfreshOnEveryCall) {
  const fs::path file = write("runtime.json", R"({"core":{"httpUrl":null,"wsUrl":null}})");
  vars_["PELLORA_RUNTIME_FILE"] = file.string();
  EXPECT_FALSE(get_runtime_config(env_).has_value());
  write("runtime.json", R"({"core":{"httpUrl":"http://x","wsUrl":"ws://x"}})");
  EXPECT_TRUE(get_runtime_config(env_).has_value());
}

// Uses the variables of the real process, so all four names are first brought to a known state,
// and the two still set are removed at the end for the tests that follow.
TEST(RuntimeLookupSystemTest, RealEnvironmentUsesTheOlderTwinOnlyWhenUnset) {
  ::unsetenv("PELLORA_RUNTIME_FILE");
  ::unsetenv("PELLORA_RUNTIME_DIR");
  ::setenv("VESSA_RUNTIME_DIR", "/x", 1);
  ::unsetenv("VESSA_RUNTIME_FILE");
  EXPECT_EQ(runtime_descriptor_path(LookupEnvironment::system()), fs::path("/x/runtime.json"));
  ::setenv("PELLORA_RUNTIME_DIR", "", 1);
  // The empty newer variable hides "/x" and leaves a bare file name, relative to the working
  // folder.
  EXPECT_EQ(runtime_descriptor_path(LookupEnvironment::system()), fs::path("runtime.json"));
  ::unsetenv("PELLORA_RUNTIME_DIR");
  ::unsetenv("VESSA_RUNTIME_DIR");
}

}  // namespace
}  // namespace pellora::kiosk
