/*
 * Turns the findings about the C++ runtime and the web view, gathered by the caller, into one JSON
 * record for Linux.
 */
#include "pellora/kiosk/prerequisite_status.h"

namespace pellora::kiosk {

namespace {
// An absent text becomes a JSON null, so the key stays in the record and a reader can tell
// "unknown" from an empty text.
common::OrderedJson text_or_null(const std::optional<std::string>& v) {
  return v ? common::OrderedJson(*v) : common::OrderedJson(nullptr);
}
}  // namespace

common::OrderedJson prerequisite_status_record(const platform::CppRuntimeStatus& cpp, const WebViewRuntime& web_view,
                                               const PrerequisiteLinks& links) {
  common::OrderedJson r;
  r["platform"] = "linux";
  // The Visual C++ runtime belongs to Windows; nothing here needs it or can install it.
  r["visualCppRuntimeRequired"] = false;
  // This false is no failure, since the field above says that the runtime is not required.
  r["visualCppRuntimeInstalled"] = false;
  r["visualCppRuntimeVersion"] = nullptr;
  r["visualCppRuntimeDownloadUrl"] = links.download_url;
  r["visualCppRuntimeHelpUrl"] = links.help_url;
  r["cppRuntimeInstalled"] = cpp.installed;
  r["cppRuntimeVersion"] = text_or_null(cpp.version);
  r["cppRuntimeLibrary"] = text_or_null(cpp.library);
  r["webViewRuntime"] = web_view.name;
  r["webViewRuntimeVersion"] = text_or_null(web_view.version);
  return r;
}

}  // namespace pellora::kiosk
