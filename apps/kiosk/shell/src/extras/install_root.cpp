/*
 * Finds the install root by handing the host's program path and application-data folder to the
 * updater's own resolver, and builds configuration paths below a given root.
 */
#include "install_root.h"

#include "updater/context.h"
#include "updater/install_root.h"

#include "pellora/common/atomic_file.h"
#include "pellora/common/env.h"

namespace pellora::kiosk {
namespace fs = std::filesystem;

common::Result<fs::path> resolve_install_root(const InstallRootInputs& inputs) {
  // One rule for the whole shell: the updater's, fed with what the host knows.
  updater::UpdaterContext ctx;
  ctx.program_path = [p = inputs.program_path]() -> common::Result<fs::path> {
    if (p.empty()) return common::fail(common::Error::message("the program's path is unknown"));
    return p;
  };
  ctx.app_data_dir = [d = inputs.app_data_dir] { return d; };
  return updater::resolve_install_root(updater::with_defaults(std::move(ctx)));
}

// `name` must be relative, because joining an absolute path would discard the install root.
fs::path config_file_path(const fs::path& install_root, std::string_view name) {
  return install_root / "data" / "config" / fs::path(name);
}

}  // namespace pellora::kiosk
