/*
 * Checks how launcher settings get from env files into the process environment. The first tests
 * cover the pure steps: splitting text into pairs, filling in folder templates and finding the
 * install root from the program's path. The fixture then points the install root at a scratch
 * folder and runs the whole load, where the order of files, the order of lines and the override
 * flag decide which value stays.
 */
#include "startup/env_files.h"

#include "test_support.h"

using namespace pellora::supervisor;
using namespace pellora::supervisor::testing;

// The first equals sign splits a line, so EQ=a=b#c gives a=b#c, and a hash inside a value is no
// comment. Only a matching pair of double quotes is removed; a lone one and single quotes stay.
// Lines without an equals sign or with an empty key are dropped, while an empty value is kept.
// Trimming covers U+00A0 as well as spaces and carriage returns.
TEST(EnvFileText, LinesKeysValuesAndQuotes) {
  auto pairs = parse_env_text("# comment\r\n"
                              "\n"
                              "  PELLORA_CORE_COMMAND =  \"node core.js --flag\"  \r\n"
                              "NO_EQUALS_LINE\n"
                              "ONE_QUOTE=\"abc\n"
                              "EQ=a=b#c\n"
                              "SINGLE='x'\n"
                              "=empty key\n"
                              "EMPTY=\n"
                              "Q=\"\"\n"
                              "\xC2\xA0SPACED\xC2\xA0=\xC2\xA0v\xC2\xA0\n"
                              "LAST=no newline");
  // Pairs stay in file order. Loading depends on that order when a key is repeated.
  std::vector<std::pair<std::string, std::string>> want = {{"PELLORA_CORE_COMMAND", "node core.js --flag"},
                                                           {"ONE_QUOTE", "\"abc"},
                                                           {"EQ", "a=b#c"},
                                                           {"SINGLE", "'x'"},
                                                           {"EMPTY", ""},
                                                           {"Q", ""},
                                                           {"SPACED", "v"},
                                                           {"LAST", "no newline"}};
  EXPECT_EQ(pairs, want);
}

TEST(EnvFileTemplates, ReplacedInOrderAndOnTheGrowingText) {
  TemplateFolders f{"/app", "/app/data", "/app/runtime", "/app/logs", "/app/versions/0.6.7"};
  EXPECT_EQ(replace_templates("{{data_dir}}/vision/models", f), "/app/data/vision/models");
  EXPECT_EQ(replace_templates("{{version_dir}}/pellora-kiosk {{log_dir}} {{runtime_dir}}", f),
            "/app/versions/0.6.7/pellora-kiosk /app/logs /app/runtime");
  // A replacement that holds a later template is replaced again.
  TemplateFolders g{"/x{{log_dir}}", "d", "r", "/l", "v"};
  EXPECT_EQ(replace_templates("{{install_root}}", g), "/x/l");
}

// A program in a folder named exactly "supervisor" belongs to the folder above it. The match is
// case-sensitive, so "Supervisor" is itself taken as the root, like other folders.
TEST(InstallRoot, ProgramFolderRule) {
  EXPECT_EQ(install_root_for_program("/opt/pellora/supervisor/pellora-supervisor"), "/opt/pellora");
  EXPECT_EQ(install_root_for_program("/opt/pellora/Supervisor/pellora-supervisor"), "/opt/pellora/Supervisor");
  EXPECT_EQ(install_root_for_program("/opt/pellora/pellora-supervisor"), "/opt/pellora");
}

class LoadEnvFiles : public ::testing::Test {
 protected:
  ScratchDir root;
  // Needs the scratch folder's path, so root has to be declared before it.
  ScopedEnv install{"PELLORA_INSTALL_ROOT", root.path().string()};
  ScopedEnv a{"PELLORA_T_A", std::nullopt};
  ScopedEnv b{"PELLORA_T_B", "from process"};
  ScopedEnv dir{"PELLORA_T_DIR", std::nullopt};
  // Points away from the scratch folder to show that {{data_dir}} and the file lookup follow the
  // install root, not this variable.
  ScopedEnv data{"PELLORA_DATA_DIR", "/somewhere/else"};
};

// Without override, a variable that is already set is kept. That protects the process's own value
// and also makes the first of two equal keys win, since the second finds it set. With override
// each line replaces the value, so the last one wins and the file beats the process.
TEST_F(LoadEnvFiles, FirstLineWinsAtStartLastLineWithOverride) {
  write_text(root / "data/config/launcher.env",
             "PELLORA_T_A=first\nPELLORA_T_A=second\nPELLORA_T_B=from file\nPELLORA_T_DIR={{data_dir}}/m\n");
  ASSERT_TRUE(load_env_files(false));
  EXPECT_STREQ(std::getenv("PELLORA_T_A"), "first");
  EXPECT_STREQ(std::getenv("PELLORA_T_B"), "from process");
  EXPECT_EQ(std::string(std::getenv("PELLORA_T_DIR")), (root.path() / "data/m").string());
  ASSERT_TRUE(load_env_files(true));
  EXPECT_STREQ(std::getenv("PELLORA_T_A"), "second");
  EXPECT_STREQ(std::getenv("PELLORA_T_B"), "from file");
}

// Override is on, so each load replaces what the load before it left. The value from
// supervisor.env beats the one from defaults, and launcher.env in the config folder beats both.
TEST_F(LoadEnvFiles, FilePrecedence) {
  write_text(root / "defaults/launcher.env", "PELLORA_T_A=defaults\n");
  write_text(root / "data/config/supervisor.env", "PELLORA_T_A=supervisor\n");
  ASSERT_TRUE(load_env_files(true));
  EXPECT_STREQ(std::getenv("PELLORA_T_A"), "supervisor");
  write_text(root / "data/config/launcher.env", "PELLORA_T_A=launcher\n");
  ASSERT_TRUE(load_env_files(true));
  EXPECT_STREQ(std::getenv("PELLORA_T_A"), "launcher");
}

// Without current.json the template gives the plain versions folder. Once the file exists, its
// currentVersion is appended; the null and the unknown key beside it do no harm.
TEST_F(LoadEnvFiles, VersionDirFollowsCurrentJson) {
  write_text(root / "defaults/launcher.env", "PELLORA_T_DIR={{version_dir}}\n");
  ASSERT_TRUE(load_env_files(true));
  EXPECT_EQ(std::string(std::getenv("PELLORA_T_DIR")), (root.path() / "versions").string());
  write_text(root / "current.json", "{\"currentVersion\": \"0.6.7\", \"previousVersion\": null, \"x\": [1]}\n");
  ASSERT_TRUE(load_env_files(true));
  EXPECT_EQ(std::string(std::getenv("PELLORA_T_DIR")), (root.path() / "versions/0.6.7").string());
}

// A broken current.json fails the load even though these env files use no template. A repeated key
// is an error rather than a choice between two versions, and a byte that is not UTF-8 gives an Io
// error naming the file.
TEST_F(LoadEnvFiles, BrokenInputsFailWithoutSettingAnything) {
  struct Case {
    const char* current_json;
    const char* env_file;
    pellora::common::ErrorKind kind;
    const char* needle;
  } cases[] = {
      {"not json", "PELLORA_T_A=x\n", pellora::common::ErrorKind::Json, "at line 1"},
      {"{\"currentVersion\": 1}", "PELLORA_T_A=x\n", pellora::common::ErrorKind::Json, "currentVersion"},
      {"{\"currentVersion\": \"1\", \"currentVersion\": \"2\"}", "PELLORA_T_A=x\n", pellora::common::ErrorKind::Json,
       "duplicate"},
      {nullptr, "PELLORA_T_A=\xFF\n", pellora::common::ErrorKind::Io, "launcher.env"},
  };
  for (const auto& c : cases) {
    // Removed each time so that the case without a current.json does not meet the one from the
    // case before.
    std::filesystem::remove(root / "current.json");
    if (c.current_json) write_text(root / "current.json", c.current_json);
    write_text(root / "data/config/launcher.env", c.env_file);
    auto s = load_env_files(false);
    ASSERT_FALSE(s) << c.needle;
    EXPECT_EQ(s.error().kind, c.kind);
    EXPECT_NE(s.error().text.find(c.needle), std::string::npos) << s.error().text;
    // Also keeps the cases independent: a value set by one would still be there for the next.
    EXPECT_EQ(std::getenv("PELLORA_T_A"), nullptr);
  }
}
