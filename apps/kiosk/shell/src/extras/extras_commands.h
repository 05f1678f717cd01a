// Bodies of the shell's native commands for the restart hand-off, the vision models and the runtime
// prerequisites. Each answers its result record (keys in declared order; null for no value) or the
// whole error text.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "install_root.h"
#include "pellora/common/http_client.h"
#include "pellora/common/json_strict.h"
#include "pellora/common/time_format.h"
#include "pellora/platform/runtime_prerequisites.h"
#include "prerequisite_status.h"
#include "restart_handoff.h"
#include "vision_models.h"

namespace pellora::kiosk {

using ExtrasAnswer = std::expected<common::OrderedJson, std::string>;

// What the bodies need from the host. Everything has a working default except the install root.
struct ExtrasContext {
  // Resolves the install root anew on every call.
  std::function<common::Result<std::filesystem::path>()> install_root;
  common::WallClock wall_clock = common::system_now;
  RestartWait restart_wait;
  common::HttpOptions model_http = model_download_http_options();
  std::function<platform::CppRuntimeStatus()> probe_cpp_runtime = platform::probe_cpp_runtime;
  WebViewRuntime web_view;
  PrerequisiteLinks links;
};

// A context whose install root comes from resolve_install_root(inputs).
ExtrasContext make_extras_context(InstallRootInputs inputs);

// restart_runtime_for_update: null once the supervisor removed the request; else the refusal,
// time-out, install-root or file-system text.
ExtrasAnswer restart_runtime_for_update(const ExtrasContext& ctx);

// get_model_status: ModelStatus.
ExtrasAnswer get_model_status(const ExtrasContext& ctx);

// install_vision_model with the fields of its `request` argument: ModelInstallResult.
ExtrasAnswer install_vision_model(const ExtrasContext& ctx, std::string_view model_id, bool license_accepted);

// get_windows_prerequisite_status: the prerequisite record; never fails.
ExtrasAnswer get_windows_prerequisite_status(const ExtrasContext& ctx);

}  // namespace pellora::kiosk
