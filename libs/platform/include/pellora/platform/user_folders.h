// The user's own folders for data and caches (the desktop's base folders), never a shared one.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "pellora/common/error.h"

namespace pellora::platform {

// Reads an environment variable as raw bytes; none when unset.
using EnvReader = std::function<std::optional<std::string>(std::string_view name)>;

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share. Fails when neither names a
// folder: "unknown path: neither XDG_DATA_HOME nor HOME is set".
common::Result<std::filesystem::path> user_data_dir(const EnvReader& env);

// $XDG_CACHE_HOME when it is an absolute path, else $HOME/.cache; fails like user_data_dir.
common::Result<std::filesystem::path> user_cache_dir(const EnvReader& env);

}  // namespace pellora::platform
