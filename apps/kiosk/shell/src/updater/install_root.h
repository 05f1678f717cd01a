// Where the shell's updater works: the install root and the configuration paths below it.
#pragma once

#include <string_view>

#include "updater/context.h"

namespace pellora::kiosk::updater {

inline constexpr std::string_view kInstallRootVar = "PELLORA_INSTALL_ROOT";
inline constexpr std::string_view kLegacyInstallRootVar = "VESSA_INSTALL_ROOT";

// The install root, found anew on every call: $PELLORA_INSTALL_ROOT (as is, even empty), else
// $VESSA_INSTALL_ROOT, else the fourth parent of the program file when it holds both current.json
// and versions, else the application-data folder followed by "Pellora". Fails only with the
// data-folder resolver's error.
Result<fs::path> resolve_install_root(const UpdaterContext& app);

// <install root>/data/config/<name>. Creates nothing.
Result<fs::path> config_file_path(const UpdaterContext& app, std::string_view name);
fs::path config_file_path(const fs::path& install_root, std::string_view name);

// <install root>/versions/<version>.
fs::path version_dir(const fs::path& install_root, std::string_view version);

}  // namespace pellora::kiosk::updater
