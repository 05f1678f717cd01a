/*
 * Completes an updater context: hooks the caller has set are kept and empty ones get a working
 * default, so one dependency can be replaced without supplying the rest.
 */
#include "updater/context.h"

#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "pellora/common/env.h"
#include "pellora/platform/program_path.h"
#include "pellora/platform/user_folders.h"
#include "updater/install_status.h"

namespace pellora::kiosk::updater {
namespace {

Result<fs::path> own_program_file() {
  auto p = platform::own_program_file();
  if (!p) return common::fail(Error::message("the running program's file is unknown"));
  return *p;
}

Status start_detached_thread(std::function<void()> body) {
  try {
    // Nothing joins the thread, so `body` must own whatever it uses. A failed start arrives as a
    // system_error and leaves as a Status.
    std::thread(std::move(body)).detach();
  } catch (const std::system_error& ex) {
    return common::fail(Error::message(fmt::format("failed to start the update thread: {}", ex.code().message())));
  }
  return {};
}

}  // namespace

UpdaterContext with_defaults(UpdaterContext ctx) {
  if (!ctx.env) ctx.env = [](const std::string& name) { return common::env_raw(name); };
  if (!ctx.program_path) ctx.program_path = own_program_file;
  if (!ctx.app_data_dir) {
    // The hook outlives this function, so it captures copies. `env` is already filled here, which
    // lets a replaced environment reader steer the data folder too; changing app_identifier
    // afterwards has no effect on the hook.
    auto env = ctx.env;
    std::string id = ctx.app_identifier;
    ctx.app_data_dir = [env, id]() -> Result<fs::path> {
      auto data = platform::user_data_dir([&env](std::string_view name) { return env(std::string(name)); });
      if (!data) return common::fail(data.error());
      return *data / id;
    };
  }
  if (!ctx.start_thread) ctx.start_thread = start_detached_thread;
  if (!ctx.install_status) ctx.install_status = process_install_status();
  return ctx;
}

UpdaterContext default_context() { return with_defaults(UpdaterContext{}); }

}  // namespace pellora::kiosk::updater
