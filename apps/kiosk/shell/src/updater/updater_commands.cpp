#include "pellora/kiosk/updater_commands.h"

#include <mutex>
#include <optional>
#include <string>

#include "extras_commands.h"

namespace pellora::kiosk {

namespace {

std::mutex g_web_view_mutex;
std::optional<std::string> g_web_view_version;

WebViewRuntime web_view_runtime() {
  std::lock_guard lock(g_web_view_mutex);
  WebViewRuntime r;
  r.version = g_web_view_version;
  return r;
}

ExtrasContext extras_context(const AppHandle& app) {
  ExtrasContext c = make_extras_context({app.program_path, app.app_data_dir});
  c.web_view = web_view_runtime();
  return c;
}

// A command whose body is not part of this build yet: it answers a clear error, never a success.
CommandResult not_available(std::string_view name) { return command_error("not available yet: " + std::string(name)); }

}  // namespace

void set_web_view_runtime_version(std::string version) {
  std::lock_guard lock(g_web_view_mutex);
  g_web_view_version = std::move(version);
}

CommandBodies updater_command_bodies() {
  CommandBodies b;
  b.check_update = [](const AppHandle&) { return not_available("check_update"); };
  b.rollback_update = [](const AppHandle&) { return not_available("rollback_update"); };
  b.get_update_state = [](const AppHandle&) { return not_available("get_update_state"); };
  b.get_model_status = [](const AppHandle& app) { return get_model_status(extras_context(app)); };
  b.get_update_config = [](const AppHandle&) { return not_available("get_update_config"); };
  b.save_update_config = [](const AppHandle&, const UpdateConfig&) { return not_available("save_update_config"); };
  b.install_update_now = [](const AppHandle&) { return not_available("install_update_now"); };
  b.start_update_install = [](const AppHandle&) { return not_available("start_update_install"); };
  b.install_vision_model = [](const AppHandle& app, const ModelInstallRequest& r) {
    return install_vision_model(extras_context(app), r.modelId, r.licenseAccepted);
  };
  b.get_update_install_status = [] { return not_available("get_update_install_status"); };
  b.restart_runtime_for_update = [](const AppHandle& app) { return restart_runtime_for_update(extras_context(app)); };
  b.get_windows_prerequisite_status = [] {
    ExtrasContext c;
    c.web_view = web_view_runtime();
    return get_windows_prerequisite_status(c);
  };
  return b;
}

}  // namespace pellora::kiosk
