// Where the running program's own file is.
#pragma once

#include <filesystem>
#include <optional>

namespace pellora::platform {

// The absolute path of the running program's file; none when the system does not tell.
std::optional<std::filesystem::path> own_program_file();

}  // namespace pellora::platform
