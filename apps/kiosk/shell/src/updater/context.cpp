#include "updater/context.h"

#include <thread>
#include <system_error>

#include <fmt/format.h>

#include "pellora/common/env.h"
#include "pellora/platform/user_folders.h"
#include "updater/install_status.h"

namespace pellora::kiosk::updater {
namespace {

Result<fs::path> proc_self_exe() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return common::fail(Error::from_error_code(ec));
  return p;
}

Status start_detached_thread(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error& ex) {
    return common::fail(Error::message(fmt::format("failed to start the update thread: {}", ex.code().message())));
  }
  return {};
}

}  // namespace

UpdaterContext with_defaults(UpdaterContext ctx) {
  if (!ctx.env) ctx.env = [](const std::string& name) { return common::env_raw(name); };
  if (!ctx.program_path) ctx.program_path = proc_self_exe;
  if (!ctx.app_data_dir) {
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
