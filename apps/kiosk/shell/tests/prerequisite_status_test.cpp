/*
 * Checks the JSON record that tells the user interface which runtimes are present, first from
 * made-up facts and then from the shipped command on the running machine.
 */
#include "pellora/kiosk/prerequisite_status.h"

#include <gtest/gtest.h>

#include "pellora/kiosk/command_bodies.h"

using namespace pellora::kiosk;

// The whole text is compared, so key order counts too. The Visual C++ keys stay in the record on
// Linux with fixed answers: not required, not installed, version null.
TEST(PrerequisiteStatus, RecordKeysInOrderWithLinuxFacts) {
  pellora::platform::CppRuntimeStatus cpp;
  cpp.installed = true;
  cpp.version = "6.0.30";
  cpp.library = "/usr/lib/x86_64-linux-gnu/libstdc++.so.6.0.30";
  WebViewRuntime web_view;
  web_view.version = "2.50.6";
  EXPECT_EQ(prerequisite_status_record(cpp, web_view).dump(),
            R"({"platform":"linux","visualCppRuntimeRequired":false,"visualCppRuntimeInstalled":false,)"
            R"("visualCppRuntimeVersion":null,"visualCppRuntimeDownloadUrl":"https://aka.ms/vc14/vc_redist.x64.exe",)"
            R"("visualCppRuntimeHelpUrl":"https://learn.microsoft.com/cpp/windows/latest-supported-vc-redist",)"
            R"("cppRuntimeInstalled":true,"cppRuntimeVersion":"6.0.30",)"
            R"("cppRuntimeLibrary":"/usr/lib/x86_64-linux-gnu/libstdc++.so.6.0.30",)"
            R"("webViewRuntime":"WebKitGTK","webViewRuntimeVersion":"2.50.6"})");
}

// Facts that could not be found appear as null, not as empty strings.
TEST(PrerequisiteStatus, UnknownValuesAreNull) {
  auto record = prerequisite_status_record({}, {});
  EXPECT_EQ(record["cppRuntimeInstalled"], false);
  EXPECT_TRUE(record["cppRuntimeVersion"].is_null());
  EXPECT_TRUE(record["cppRuntimeLibrary"].is_null());
  EXPECT_TRUE(record["webViewRuntimeVersion"].is_null());
}

TEST(PrerequisiteStatus, ThisProcessHasItsCppRuntime) {
  // The shipped command probes the library this test binary runs on.
  auto answer = shipped_command_bodies().get_windows_prerequisite_status();
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["cppRuntimeInstalled"], true);
  EXPECT_TRUE((*answer)["cppRuntimeLibrary"].is_string());
}
