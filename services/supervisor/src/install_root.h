// The install root as seen from the supervisor's runtime folder.
#pragma once

#include <filesystem>

namespace pellora::supervisor {

// The runtime folder's parent (trailing separators ignored); when it has none (a root, or a single
// relative part), the current working folder; when that cannot be determined either, ".".
std::filesystem::path install_root_from_runtime_dir(const std::filesystem::path& runtime_dir);

}  // namespace pellora::supervisor
