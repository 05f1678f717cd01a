/*
 * Feeds prepared query results, made of a started flag, an exit code and the output text, to the
 * two parsing rules, and then runs the C++ runtime probe on the machine itself. The parsing tests
 * start no external tool, so they need no Windows registry.
 */
#include "pellora/platform/runtime_prerequisites.h"

#include <gtest/gtest.h>

using namespace pellora::platform;

namespace {
// Contains neither "0x1" nor "Version", so this line cannot decide a case by itself.
constexpr const char* kKey = "\r\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\VisualStudio\\14.0\\VC\\Runtimes\\x64\r\n";
}

TEST(RegOutput, InstalledRule) {
  struct Case {
    QueryOutput out;
    bool installed;
  } cases[] = {
      {{true, 0, std::string(kKey) + "    Installed    REG_DWORD    0x1\r\n"}, true},
      {{true, 0, std::string(kKey) + "    Installed    REG_DWORD    0x10\r\n"}, true},  // "0x1" anywhere
      {{true, 0, std::string(kKey) + "    Installed    REG_DWORD    0x0\r\n"}, false},
      {{true, 1, "ERROR: The system was unable to find the specified registry key or value.\r\n"}, false},
      {{true, 1, "0x1"}, false},   // non-zero exit wins over the text
      {{false, 0, "0x1"}, false},  // tool missing
      {{true, 0, "\xFF\xFE 0x1"}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(reg_output_says_installed(c.out), c.installed) << c.out.stdout_bytes;
}

// The result is the last word of the first line that contains "Version": "Version a" gives "a",
// and a line with nothing after the word gives "Version" itself. A non-zero exit code gives no
// version, whatever the text says.
TEST(RegOutput, VersionRule) {
  struct Case {
    QueryOutput out;
    std::optional<std::string> version;
  } cases[] = {
      {{true, 0, std::string(kKey) + "    Version    REG_SZ    v14.40.33810.00\r\n"}, "v14.40.33810.00"},
      {{true, 0, "Version a\nVersion b\n"}, "a"},  // only the first matching line counts
      {{true, 0, "version lower-case\n"}, std::nullopt},
      {{true, 0, "    Version\t"}, "Version"},
      {{true, 2, "Version x"}, std::nullopt},
      {{false, 0, ""}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(reg_output_version(c.out), c.version) << c.out.stdout_bytes;
}

// The version depends on the machine, so it only has to be present and not empty.
TEST(CppRuntimeProbe, FindsTheLinkedRuntime) {
  auto status = probe_cpp_runtime();
  EXPECT_TRUE(status.installed);
  ASSERT_TRUE(status.library.has_value());
  EXPECT_NE(status.library->find("libstdc++"), std::string::npos);
  ASSERT_TRUE(status.version.has_value());
  EXPECT_FALSE(status.version->empty());
}
