/*
 * Checks how the supervisor turns text from its environment into child commands, limits and child
 * environments. Command text is split into an argument list, settings are read while scoped
 * variables are in force, and the environment handed to a child is built from a base list plus
 * launch data. No child is started here, so the results are compared as plain strings and numbers.
 */
#include "children/child_config.h"
#include "children/child_process.h"
#include "test_support.h"

using namespace pellora::supervisor;
using namespace pellora::supervisor::testing;
using Args = std::vector<std::string>;

// The whole text is first tried as a path, so an existing program whose folder name has spaces
// stays one argument. The same folder with a missing file is split at its spaces into three.
// Quotes and backslashes are ordinary characters: "my app.js" in quotes becomes two arguments that
// keep their quote marks.
TEST(SplitCommandLine, ExistingPathIsOneProgramOtherwiseUnicodeWhitespace) {
  ScratchDir dir;
  auto prog = dir / "folder with spaces/prog";
  write_text(prog, "#!/bin/sh\n");
  // The text with U+00A0 and U+2003 is written as adjoining literals because b and c are hex
  // digits and would otherwise be read as part of the escape before them.
  struct Case {
    std::string text;
    Args args;
  } cases[] = {
      {prog.string(), {prog.string()}},
      {(dir / "folder with spaces/missing").string(), {(dir / "folder").string(), "with", "spaces/missing"}},
      {"node  \"my app.js\"\t--flag\\x", {"node", "\"my", "app.js\"", "--flag\\x"}},
      {"a\xC2\xA0"
       "b\xE2\x80\x83"
       "c\r\nd",
       {"a", "b", "c", "d"}},
      {"  \t ", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_command_line(c.text), c.args) << c.text;
}

// A blank core command falls back to the default, while an empty vision command means no vision
// child. For numbers, 0 and a leading plus are accepted, but -1 and 60s give the defaults 5 and 30
// instead of an error or a partly read value.
TEST(SupervisorConfig, DefaultsAndSettings) {
  ScopedEnv core("PELLORA_CORE_COMMAND", " \t ");
  // Unset rather than empty, so that the value under the VESSA_ name is used.
  ScopedEnv agent("PELLORA_AGENT_COMMAND", std::nullopt);
  ScopedEnv legacy_agent("VESSA_AGENT_COMMAND", "old-agent --x");
  ScopedEnv vision("PELLORA_VISION_COMMAND", "");
  ScopedEnv ui("PELLORA_UI_COMMAND", "kiosk --full");
  ScopedEnv timeout("PELLORA_CORE_STARTUP_TIMEOUT_SECONDS", "0");
  ScopedEnv failures("PELLORA_RESTART_MAX_FAILURES", "-1");
  ScopedEnv window("PELLORA_RESTART_WINDOW_SECONDS", "+60");
  ScopedEnv backoff("PELLORA_RESTART_MAX_BACKOFF_SECONDS", "60s");
  auto c = supervisor_config_from_env();
  EXPECT_EQ(c.core.name, "core");
  EXPECT_EQ(c.core.args, (Args{"pnpm", "--filter", "@pellora/server", "start"}));
  ASSERT_TRUE(c.agent);
  EXPECT_EQ(c.agent->args, (Args{"old-agent", "--x"}));
  EXPECT_FALSE(c.vision);
  ASSERT_TRUE(c.ui);
  EXPECT_EQ(c.ui->name, "ui");
  EXPECT_EQ(c.core_startup_timeout_seconds, 0u);
  EXPECT_EQ(c.restart.max_failures, 5u);
  EXPECT_EQ(c.restart.window_seconds, 60u);
  EXPECT_EQ(c.restart.max_backoff_seconds, 30u);
}

TEST(SupervisorConfig, HugeNumbersAreHeldToTheirLimitsAndLogged) {
  ScratchDir dir;
  ScopedEnv logdir("PELLORA_LOG_DIR", dir.path().string());
  // This is 2^64 - 1, the largest value an unsigned 64-bit integer holds, so it is held to 3600 as
  // a number that was read, not rejected as unreadable.
  ScopedEnv timeout("PELLORA_CORE_STARTUP_TIMEOUT_SECONDS", "18446744073709551615");
  ScopedEnv failures("PELLORA_RESTART_MAX_FAILURES", "1001");
  ScopedEnv window("PELLORA_RESTART_WINDOW_SECONDS", "86400");
  // Set under the VESSA_ name, yet the notice expected below gives the PELLORA_ name.
  ScopedEnv backoff("VESSA_RESTART_MAX_BACKOFF_SECONDS", "99999999");
  auto c = supervisor_config_from_env();
  EXPECT_EQ(c.core_startup_timeout_seconds, 3600u);
  EXPECT_EQ(c.restart.max_failures, 1000u);
  EXPECT_EQ(c.restart.window_seconds, 86400u);
  EXPECT_EQ(c.restart.max_backoff_seconds, 3600u);
  std::string log = read_text(dir / "supervisor.err.log.jsonl");
  for (const char* notice : {"PELLORA_CORE_STARTUP_TIMEOUT_SECONDS=18446744073709551615 is above its limit; using 3600",
                             "PELLORA_RESTART_MAX_FAILURES=1001 is above its limit; using 1000",
                             "PELLORA_RESTART_MAX_BACKOFF_SECONDS=99999999 is above its limit; using 3600"}) {
    EXPECT_NE(log.find(notice), std::string::npos) << notice << "\n" << log;
  }
  // 86400 is taken unchanged, so the log must not mention this variable at all.
  EXPECT_EQ(log.find("PELLORA_RESTART_WINDOW_SECONDS"), std::string::npos);
}

TEST(ChildEnvironment, CoreGetsItsVariablesOthersGetTheEndpoints) {
  ScopedEnv mode("PELLORA_CORE_PORT_MODE", std::nullopt);
  ScopedEnv legacy_mode("VESSA_CORE_PORT_MODE", std::nullopt);
  // The preferred port is handed on as text without being parsed, so a bad value reaches the core
  // as it stands.
  ScopedEnv port("PELLORA_CORE_PREFERRED_PORT", "not-a-number");
  ChildLaunch launch{supervisor_paths_from("rt", "dt", "lg"), "rid", "iid", nullptr};
  const std::vector<std::string> base{"PATH=/bin", "PELLORA_MODE=development", "PELLORA_CORE_HTTP_URL=stale"};
  auto core = child_environment("core", launch, std::nullopt, base);
  auto has = [](const std::vector<std::string>& env, const std::string& entry) {
    return std::find(env.begin(), env.end(), entry) != env.end();
  };
  for (const char* e : {"PATH=/bin", "PELLORA_MODE=production", "PELLORA_RUNTIME_INSTANCE_ID=rid",
                        "PELLORA_INSTALLATION_ID=iid", "PELLORA_RUNTIME_DIR=rt", "PELLORA_DATA_DIR=dt",
                        "PELLORA_LOG_DIR=lg", "PELLORA_PORT_MODE=preferred_with_fallback", "PELLORA_PORT=not-a-number",
                        "PELLORA_CORE_READY_FILE=rt/core.ready.json"}) {
    EXPECT_TRUE(has(core, e)) << e;
  }
  EXPECT_FALSE(has(core, "PELLORA_MODE=development"));    // overridden in place, not doubled
  EXPECT_TRUE(has(core, "PELLORA_CORE_HTTP_URL=stale"));  // inherited; the core gets no endpoints

  // The trailing slash is deliberate input: addresses are joined as text, which is why the
  // expected API address holds a double slash.
  CoreReady ready{1, "http://h:1/", "ws://h:1", 1, std::nullopt};
  auto ui = child_environment("ui", launch, ready, base);
  for (const char* e : {"PELLORA_CORE_HTTP_URL=http://h:1/", "PELLORA_CORE_WS_URL=ws://h:1",
                        "PELLORA_CORE_URL=ws://h:1/api/v1/hardware", "PELLORA_CORE_VISION_WS=ws://h:1/ws/vision",
                        "VITE_PELLORA_API_URL=http://h:1//api/v1", "VITE_PELLORA_WS_URL=ws://h:1/ws"}) {
    EXPECT_TRUE(has(ui, e)) << e;
  }
  for (const auto& e : ui) EXPECT_NE(e.rfind("PELLORA_CORE_READY_FILE=", 0), 0u);
  // Three entries go only to the core: port mode, port and ready file. Of the six endpoint
  // entries, one takes the place of the stale HTTP address, so five are added. A core list of 11
  // entries would mean a ui list of 13.
  EXPECT_EQ(ui.size(), core.size() - 3 + 5);  // no core variables; six endpoint ones (one replaced)
}
