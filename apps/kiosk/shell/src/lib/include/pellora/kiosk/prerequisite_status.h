// The runtime prerequisite record shown on the parent area's system page.
#pragma once

#include <optional>
#include <string>

#include "pellora/common/json_strict.h"
#include "pellora/platform/runtime_prerequisites.h"

namespace pellora::kiosk {

// Where the Windows build points users who lack the Visual C++ runtime. Shell settings: the record
// carries them on every platform so that its shape does not change.
struct PrerequisiteLinks {
  std::string download_url = "https://aka.ms/vc14/vc_redist.x64.exe";
  std::string help_url = "https://learn.microsoft.com/cpp/windows/latest-supported-vc-redist";
};

// The web-view runtime the window runs on, as the window code reports it.
struct WebViewRuntime {
  std::string name = "WebKitGTK";
  std::optional<std::string> version;  // "major.minor.micro", none when unknown
};

// WindowsPrerequisiteStatus as it holds on Linux, keys in this order:
//   platform "linux"; visualCppRuntimeRequired false; visualCppRuntimeInstalled false;
//   visualCppRuntimeVersion null; visualCppRuntimeDownloadUrl; visualCppRuntimeHelpUrl;
// then what this platform runs on instead:
//   cppRuntimeInstalled, cppRuntimeVersion (text or null), cppRuntimeLibrary (text or null),
//   webViewRuntime (text), webViewRuntimeVersion (text or null).
// Never fails.
common::OrderedJson prerequisite_status_record(const platform::CppRuntimeStatus& cpp, const WebViewRuntime& web_view,
                                               const PrerequisiteLinks& links = {});

}  // namespace pellora::kiosk
