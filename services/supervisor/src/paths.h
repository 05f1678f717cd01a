// The supervisor's folders and the files in them, resolved once at start-up.
#pragma once

#include <filesystem>
#include <string>

namespace pellora::supervisor {

struct SupervisorPaths {
  std::filesystem::path runtime_dir;
  std::filesystem::path data_dir;
  std::filesystem::path log_dir;
  std::filesystem::path lock_path;
  std::filesystem::path runtime_json_path;
  std::filesystem::path installation_id_path;
  std::filesystem::path core_ready_path;
  std::filesystem::path restart_request_path;
  std::filesystem::path shutdown_request_path;
  std::filesystem::path apply_update_request_path;
};

// PELLORA_<NAME>, else VESSA_<NAME> (raw; an empty value counts as set), else `fallback` under the
// working folder ("." when the working folder cannot be determined). Never made absolute.
std::filesystem::path resolve_folder(const char* pellora_name, const char* fallback);

// The variable that gives a folder its value: `pellora_name` when it is set, else its older name.
std::string folder_setting_name(const char* pellora_name);

// The runtime folder's parent; the working folder when it has none; "." when even that is unknown.
std::filesystem::path install_root_from_runtime_dir(const std::filesystem::path& runtime_dir);

// The three folders from the environment, and the files named in them.
SupervisorPaths resolve_supervisor_paths();
SupervisorPaths supervisor_paths_from(std::filesystem::path runtime_dir, std::filesystem::path data_dir,
                                      std::filesystem::path log_dir);

}  // namespace pellora::supervisor
