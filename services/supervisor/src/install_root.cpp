/*
 * Climbs to the last named part before taking the parent, so "/opt/app/runtime/" and
 * "/opt/app/runtime" both give "/opt/app"; a bare "runtime" falls back to the working folder.
 */
#include "install_root.h"

namespace pellora::supervisor {
namespace fs = std::filesystem;

fs::path install_root_from_runtime_dir(const fs::path& runtime_dir) {
  fs::path p = runtime_dir;
  while (!p.empty() && !p.has_filename() && p.has_relative_path()) p = p.parent_path();
  if (p.has_relative_path()) {
    fs::path parent = p.parent_path();
    if (!parent.empty()) return parent;
  }
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (ec || cwd.empty()) return ".";
  return cwd;
}

}  // namespace pellora::supervisor
