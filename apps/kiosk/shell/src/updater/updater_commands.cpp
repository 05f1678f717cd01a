/*
 * Fills the shell's command table with bodies that call the updater and the extras functions.
 * Contexts are made when a command runs, not when the table is built, so each call sees the web
 * view version known at that moment. That version is the state shared here:
 * set_web_view_runtime_version writes it and web_view_runtime reads it, both under one mutex.
 */
#include "pellora/kiosk/updater_commands.h"

#include <mutex>
#include <optional>
#include <string>

#include "extras_commands.h"
#include "updater/commands.h"
#include "updater/context.h"

namespace pellora::kiosk {

namespace {

// Guards g_web_view_version, so the setter and the commands may run on different threads.
std::mutex g_web_view_mutex;
// Has no value until the setter is first called; readers pass that absence on as it is.
std::optional<std::string> g_web_view_version;

// Returns a copy taken under the lock, so no caller keeps a reference to the shared string.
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

// The lambdas hold copies of the handle's paths, so the context does not depend on the AppHandle
// staying alive. They return a Result because the context's type asks for one, and here they
// cannot report an error.
updater::UpdaterContext updater_context(const AppHandle& app) {
  updater::UpdaterContext c;
  c.app_identifier = app.identifier;
  c.program_path = [path = app.program_path]() -> common::Result<std::filesystem::path> { return path; };
  c.app_data_dir = [dir = app.app_data_dir]() -> common::Result<std::filesystem::path> { return dir; };
  return updater::with_defaults(std::move(c));
}

// The updater's answers in the table's form: the record, or the error text.
CommandResult answer(common::Result<common::OrderedJson> r) {
  // The result was taken by value, so its text or record can be moved out instead of copied.
  if (!r) return command_error(std::move(r.error().text));
  return std::move(*r);
}

using UpdaterFn = updater::CommandResult (*)(const updater::UpdaterContext&, const common::Json&);

// Adapts updater commands that take no arguments by passing them an empty JSON object. Only the
// function pointer is captured, so the body can outlive this call.
CommandBodies::WithApp updater_body(UpdaterFn fn) {
  return [fn](const AppHandle& app) { return answer(fn(updater_context(app), common::Json::object())); };
}

}  // namespace

void set_web_view_runtime_version(std::string version) {
  std::lock_guard lock(g_web_view_mutex);
  g_web_view_version = std::move(version);
}

CommandBodies updater_command_bodies() {
  CommandBodies b;
  b.check_update = updater_body(updater::check_update);
  b.rollback_update = updater_body(updater::rollback_update);
  b.get_update_state = updater_body(updater::get_update_state);
  b.get_model_status = [](const AppHandle& app) { return get_model_status(extras_context(app)); };
  b.get_update_config = updater_body(updater::get_update_config);
  // The configuration arrives already typed, so this calls the typed save directly and skips the
  // JSON argument parsing. Success is answered with JSON null.
  b.save_update_config = [](const AppHandle& app, const UpdateConfig& config) -> CommandResult {
    if (auto s = updater::save_update_config(updater_context(app), config); !s) return command_error(s.error().text);
    return common::OrderedJson(nullptr);
  };
  b.install_update_now = updater_body(updater::install_update_now);
  b.start_update_install = updater_body(updater::start_update_install);
  b.install_vision_model = [](const AppHandle& app, const ModelInstallRequest& r) {
    return install_vision_model(extras_context(app), r.modelId, r.licenseAccepted);
  };
  // This body receives no AppHandle, so it has to work from the default context.
  b.get_update_install_status = [] {
    return answer(updater::get_update_install_status(updater::default_context(), common::Json::object()));
  };
  b.restart_runtime_for_update = [](const AppHandle& app) { return restart_runtime_for_update(extras_context(app)); };
  b.get_windows_prerequisite_status = [] {
    // Only the web view part is filled in; the rest of the context keeps its initial values.
    ExtrasContext c;
    c.web_view = web_view_runtime();
    return get_windows_prerequisite_status(c);
  };
  return b;
}

}  // namespace pellora::kiosk
