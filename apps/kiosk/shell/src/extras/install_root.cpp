#include "install_root.h"

#include "pellora/common/atomic_file.h"
#include "pellora/common/env.h"

namespace pellora::kiosk {
namespace fs = std::filesystem;

namespace {

// The program's folder four levels up (<root>/versions/<version>/<folder>/<program>), when every level exists.
std::optional<fs::path> fourth_parent(const fs::path& program) {
  fs::path p = program;
  for (int i = 0; i < 4; ++i) {
    if (!p.has_parent_path() || p.parent_path() == p) return std::nullopt;
    p = p.parent_path();
  }
  return p;
}

}  // namespace

common::Result<fs::path> resolve_install_root(const InstallRootInputs& inputs) {
  if (auto v = common::env_var("PELLORA_INSTALL_ROOT")) return fs::path(*v);
  if (!inputs.program_path.empty()) {
    if (auto root = fourth_parent(inputs.program_path);
        root && common::path_exists(*root / "current.json") && common::path_exists(*root / "versions")) {
      return *root;
    }
  }
  if (inputs.app_data_dir.empty()) {
    return common::fail(common::Error::message("unknown path: the application data folder could not be determined"));
  }
  return inputs.app_data_dir / "Pellora";
}

fs::path config_file_path(const fs::path& install_root, std::string_view name) {
  return install_root / "data" / "config" / fs::path(name);
}

}  // namespace pellora::kiosk
