/*
 * Checks the order in which the install root is chosen: environment, then program folder, then
 * application data. Both environment variables are set or unset explicitly before each lookup, so
 * the values of the machine running the tests do not matter.
 */
#include "install_root.h"

#include <gtest/gtest.h>

#include "support/scratch.h"

using namespace pellora::kiosk;
using pellora::testing::ScopedEnv;
using pellora::testing::ScratchDir;
using pellora::testing::write_text;
namespace fs = std::filesystem;

TEST(InstallRoot, EnvironmentWinsAndIsTakenUnchanged) {
  struct Case {
    std::optional<std::string> pellora;
    std::optional<std::string> vessa;
    fs::path expected;
  } cases[] = {
      {"/opt/pellora ", "/opt/vessa", "/opt/pellora "},
      {"", "/opt/vessa", ""},  // set but empty: relative to the working folder, no fallback
      {std::nullopt, "/opt/vessa", "/opt/vessa"},
      {"\xff", "/opt/vessa", "/opt/vessa"},  // not Unicode: the older name
  };
  for (const auto& c : cases) {
    ScopedEnv p("PELLORA_INSTALL_ROOT", c.pellora);
    ScopedEnv v("VESSA_INSTALL_ROOT", c.vessa);
    // The fourth parent of this program path is "/nowhere", so neither it nor "/data/app" can be
    // mistaken for an expected result.
    auto root = resolve_install_root({"/nowhere/versions/1/bin/pellora-kiosk", "/data/app"});
    ASSERT_TRUE(root) << root.error().text;
    EXPECT_EQ(*root, c.expected);
  }
}

TEST(InstallRoot, ProgramFolderFourLevelsUpNeedsBothMarkers) {
  ScopedEnv p("PELLORA_INSTALL_ROOT", std::nullopt);
  ScopedEnv v("VESSA_INSTALL_ROOT", std::nullopt);
  ScratchDir dir;
  // The parents are "bin", "1.2.0", "versions" and then the scratch folder, which is the candidate
  // root.
  const fs::path program = dir / "versions" / "1.2.0" / "bin" / "pellora-kiosk";
  const fs::path app_data = dir / "appdata";
  // Only "versions" (the program's own folder chain): not a root yet.
  fs::create_directories(program.parent_path());
  EXPECT_EQ(resolve_install_root({program, app_data}).value(), app_data / "Pellora");
  // Completes the pair of markers, so the same inputs now give the scratch folder; this also shows
  // that the earlier answer was not cached.
  write_text(dir / "current.json", "{}");
  EXPECT_EQ(resolve_install_root({program, app_data}).value(), dir.path());
  // Too shallow for four parents, and no application-data folder known.
  EXPECT_EQ(resolve_install_root({"/a/b", app_data}).value(), app_data / "Pellora");
  auto none = resolve_install_root({"/a/b", pellora::common::fail(pellora::common::Error::message("no data folder"))});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text, "no data folder");
}

TEST(InstallRoot, ConfigFilePath) {
  EXPECT_EQ(config_file_path("/r", "vision-models.json"), fs::path("/r/data/config/vision-models.json"));
  EXPECT_EQ(config_file_path("", "update.json"), fs::path("data/config/update.json"));
}
