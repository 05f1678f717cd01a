/*
 * Finds the running program's own file by reading the /proc/self/exe link; a failed or empty read
 * gives nullopt.
 */
#include "pellora/platform/program_path.h"

namespace pellora::platform {

std::optional<std::filesystem::path> own_program_file() {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || p.empty()) return std::nullopt;
  return p;
}

}  // namespace pellora::platform
