// Where the shell's update and model files live: the install root and the paths below it.
#pragma once

#include <filesystem>
#include <string_view>

#include "pellora/common/error.h"

namespace pellora::kiosk {

// What the host knows about the running shell that the install root depends on.
struct InstallRootInputs {
  std::filesystem::path program_path;  // the running program file (empty: unknown)
  // The shell's per-user application-data folder, or the resolver's error.
  common::Result<std::filesystem::path> app_data_dir;
};

// Resolved anew on every call, nothing cached:
// 1. PELLORA_INSTALL_ROOT, else VESSA_INSTALL_ROOT, taken unchanged when set and valid UTF-8 (an empty
//    value gives the empty path, so paths below it are relative to the working folder);
// 2. else the program's fourth parent folder when it holds both "current.json" and "versions";
// 3. else "<app_data_dir>/Pellora".
// Fails only when step 3 is reached and no application-data folder is known, with the resolver's error.
common::Result<std::filesystem::path> resolve_install_root(const InstallRootInputs& inputs);

// "<install root>/data/config/<name>". Creates nothing.
std::filesystem::path config_file_path(const std::filesystem::path& install_root, std::string_view name);

}  // namespace pellora::kiosk
