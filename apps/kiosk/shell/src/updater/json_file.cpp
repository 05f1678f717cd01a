/*
 * Creates a record's missing parent folders and hands it to the common atomic writer, with a
 * temporary file beside the target so that the rename stays inside one folder.
 */
#include "updater/json_file.h"

#include <system_error>

#include <fmt/format.h>

#include "pellora/common/atomic_file.h"

namespace pellora::kiosk::updater {

fs::path json_temp_path(const fs::path& path) {
  fs::path tmp = path;
  tmp.replace_extension("tmp");
  // The temporary must never be the target itself: state.json goes through state.tmp, but
  // state.tmp through state.tmp.tmp.
  if (tmp == path) tmp = fs::path(path.string() + ".tmp");
  return tmp;
}

Status write_json_atomic(const fs::path& path, const common::OrderedJson& record, std::optional<unsigned> mode) {
  if (fs::path dir = path.parent_path(); !dir.empty()) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return common::fail(Error::io(fmt::format("{}: {}", dir.string(), Error::from_error_code(ec).text)));
  }
  return common::write_json_atomic(path, record, false, json_temp_path(path), mode);
}

}  // namespace pellora::kiosk::updater
