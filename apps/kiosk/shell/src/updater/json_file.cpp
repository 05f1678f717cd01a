#include "updater/json_file.h"

#include <system_error>

#include "pellora/common/atomic_file.h"

namespace pellora::kiosk::updater {

Status write_json_atomic(const fs::path& path, const common::OrderedJson& record, std::optional<unsigned> mode) {
  if (path.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return common::fail(Error::from_error_code(ec));
  }
  fs::path tmp = path;
  tmp.replace_extension("tmp");
  return common::write_json_atomic(path, record, false, tmp, mode);
}

}  // namespace pellora::kiosk::updater
