/*
 * Connects the command table to the updater, model and runtime functions that do the work.
 * shipped_command_bodies fills the table with small lambdas; those for the updater build a fresh
 * context from the AppHandle, call one function and let answer turn the outcome into JSON or error
 * text. The web view version is the one piece of shared state, stored by
 * set_web_view_runtime_version and read when the prerequisite status is asked for.
 */
#include "pellora/kiosk/command_bodies.h"

#include <mutex>
#include <optional>
#include <string>

#include "pellora/common/time_format.h"
#include "pellora/kiosk/prerequisite_status.h"
#include "pellora/kiosk/runtime_lookup.h"
#include "pellora/platform/runtime_prerequisites.h"
#include "updater/context.h"
#include "updater/install_pipeline.h"
#include "updater/install_root.h"
#include "updater/install_status.h"
#include "updater/release_check.h"
#include "updater/restart_handoff.h"
#include "updater/update_config.h"
#include "vision_models/model_install.h"

namespace pellora::kiosk {

namespace {

// Guards g_web_view_version; both the setter and the reader take it.
std::mutex g_web_view_mutex;
// Empty until the setter has run, and a status asked for before then is built without a version.
std::optional<std::string> g_web_view_version;

WebViewRuntime web_view_runtime() {
  std::lock_guard lock(g_web_view_mutex);
  WebViewRuntime r;
  r.version = g_web_view_version;
  return r;
}

// The updater's view of the application handle.
updater::UpdaterContext updater_context(const AppHandle& app) {
  updater::UpdaterContext c;
  c.app_identifier = app.identifier;
  // Captures a copy of the path, as the next line does with the directory, so the context does not
  // depend on the AppHandle staying alive.
  c.program_path = [path = app.program_path]() -> common::Result<std::filesystem::path> { return path; };
  c.app_data_dir = [dir = app.app_data_dir] { return dir; };
  return updater::with_defaults(std::move(c));
}

// A body's result in the table's form: the record as JSON (or null for a body without a value), or
// the error text.
template <typename T>
CommandResult answer(const common::Result<T>& r) {
  if (!r) return command_error(r.error().text);
  // JSON passes through unchanged. Another record type needs a to_json overload, or its command
  // does not compile.
  if constexpr (std::is_same_v<T, common::OrderedJson>) {
    return *r;
  } else {
    return to_json(*r);
  }
}

CommandResult answer(const common::Status& s) {
  if (!s) return command_error(s.error().text);
  // Success without a value becomes JSON null, so the page still receives valid JSON.
  return common::OrderedJson(nullptr);
}

// Runs `body` with the install root of `app`, or answers the root's error.
template <typename F>
CommandResult with_install_root(const AppHandle& app, F body) {
  // The body runs only with a resolved root, and its result must be a type that one of the answer
  // overloads takes.
  auto root = updater::resolve_install_root(updater_context(app));
  if (!root) return command_error(root.error().text);
  return answer(body(*root));
}

}  // namespace

void set_web_view_runtime_version(std::string version) {
  std::lock_guard lock(g_web_view_mutex);
  g_web_view_version = std::move(version);
}

CommandBodies shipped_command_bodies() {
  CommandBodies b;
  b.check_update = [](const AppHandle& app) { return answer(updater::check_update(updater_context(app))); };
  b.rollback_update = [](const AppHandle& app) { return answer(updater::rollback_update(updater_context(app))); };
  b.get_update_state = [](const AppHandle& app) { return answer(updater::get_update_state(updater_context(app))); };
  b.get_model_status = [](const AppHandle& app) {
    return with_install_root(app, [](const std::filesystem::path& root) { return vision_model_status(root); });
  };
  b.get_update_config = [](const AppHandle& app) { return answer(updater::get_update_config(updater_context(app))); };
  b.get_runtime_config = [] { return get_runtime_config(LookupEnvironment::system()); };
  b.save_update_config = [](const AppHandle& app, const UpdateConfig& config) {
    return answer(updater::save_update_config(updater_context(app), config));
  };
  b.install_update_now = [](const AppHandle& app) { return answer(updater::install_update_now(updater_context(app))); };
  b.start_update_install = [](const AppHandle& app) {
    return answer(updater::start_update_install(updater_context(app)));
  };
  b.install_vision_model = [](const AppHandle& app, const ModelInstallRequest& r) {
    // Capturing r by reference is enough because with_install_root calls the lambda before it
    // returns.
    return with_install_root(app, [&r](const std::filesystem::path& root) {
      return install_configured_model(root, r.modelId, r.licenseAccepted);
    });
  };
  b.get_runtime_diagnostics = [] { return get_runtime_diagnostics(LookupEnvironment::system()); };
  // This command gets no AppHandle, so it works from the updater's default context instead of one
  // built by updater_context.
  b.get_update_install_status = [] { return answer(updater::get_update_install_status(updater::default_context())); };
  b.restart_runtime_for_update = [](const AppHandle& app) {
    // The time is taken when the command runs, after the root is resolved, not when the table is
    // filled.
    return with_install_root(
        app, [](const std::filesystem::path& root) { return updater::hand_off_restart(root, common::system_now()); });
  };
  b.get_windows_prerequisite_status = [] {
    // Built directly as a success: neither probe result is tested here, so what they found is told
    // inside the record and not as a command error.
    return CommandResult(prerequisite_status_record(platform::probe_cpp_runtime(), web_view_runtime()));
  };
  return b;
}

}  // namespace pellora::kiosk
