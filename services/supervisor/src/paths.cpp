/*
 * Works out the supervisor's three folders and derives the fixed file names inside them. Each
 * folder comes from the environment or falls back to a name under the working folder, and the
 * install root is worked out backwards from the runtime folder.
 */
#include "paths.h"

#include "pellora/common/env.h"

namespace pellora::supervisor {
namespace fs = std::filesystem;

fs::path resolve_folder(const char* pellora_name, const char* fallback) {
  if (auto v = common::env_raw_with_legacy(pellora_name)) return fs::path(*v);
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (ec) cwd = ".";
  return cwd / fallback;
}

fs::path install_root_from_runtime_dir(const fs::path& runtime_dir) {
  fs::path dir = runtime_dir;
  // "runtime/" names the same folder as "runtime".
  while (!dir.has_filename() && !dir.empty() && dir != dir.root_path()) dir = dir.parent_path();
  // "/opt/p/runtime/" has become "/opt/p/runtime" here and gives "/opt/p". A bare "runtime" has an
  // empty parent and "/" is its own parent, so both go on to the working folder.
  fs::path parent = dir.parent_path();
  if (!parent.empty() && parent != dir) return parent;
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return ec ? fs::path(".") : cwd;
}

std::string folder_setting_name(const char* pellora_name) {
  if (common::env_raw(pellora_name)) return pellora_name;
  // Gives the older name even when neither variable is set.
  return common::legacy_env_name(pellora_name).value_or(pellora_name);
}

SupervisorPaths supervisor_paths_from(fs::path runtime_dir, fs::path data_dir, fs::path log_dir) {
  SupervisorPaths p;
  p.lock_path = runtime_dir / "supervisor.lock";
  p.runtime_json_path = runtime_dir / "runtime.json";
  p.installation_id_path = data_dir / "installation.id";
  p.core_ready_path = runtime_dir / "core.ready.json";
  p.restart_request_path = runtime_dir / "restart-request.json";
  p.shutdown_request_path = runtime_dir / "shutdown-request.json";
  p.apply_update_request_path = runtime_dir / "apply-update-request.json";
  // Moved only after the joins above, which still read these parameters; an earlier move would
  // build the file paths from emptied folders.
  p.runtime_dir = std::move(runtime_dir);
  p.data_dir = std::move(data_dir);
  p.log_dir = std::move(log_dir);
  return p;
}

SupervisorPaths resolve_supervisor_paths() {
  fs::path runtime = resolve_folder("PELLORA_RUNTIME_DIR", "runtime");
  fs::path data = resolve_folder("PELLORA_DATA_DIR", "data");
  fs::path logs = resolve_folder("PELLORA_LOG_DIR", "logs");
  return supervisor_paths_from(std::move(runtime), std::move(data), std::move(logs));
}

}  // namespace pellora::supervisor
