#include "startup/installation_id.h"

#include "pellora/common/atomic_file.h"
#include "pellora/common/utf8.h"
#include "pellora/common/uuid.h"

namespace pellora::supervisor {
namespace fs = std::filesystem;

Result<std::string> load_or_create_installation_id(const fs::path& path) {
  if (common::path_exists(path)) {
    auto text = common::read_file_utf8(path);
    if (!text) return fail(text.error());
    return std::string(common::trim_unicode_ws(*text));
  }
  std::string id = common::new_uuid_v4_string();
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  if (ec) return fail(SupervisorError::from_error_code(ec));
  // Written whole or not at all, so a crash never leaves a half id that would be kept for good.
  if (auto s = common::write_file_atomic(path, id + "\n"); !s) return fail(s.error());
  return id;
}

}  // namespace pellora::supervisor
