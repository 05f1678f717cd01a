/*
 * Writes a JSON record as a whole file, creating the parent folder first and going through a
 * temporary neighbour.
 */
#include "json_file.h"

#include <system_error>

#include "pellora/common/atomic_file.h"

namespace pellora::kiosk {
namespace fs = std::filesystem;

fs::path json_temp_path(const fs::path& path) {
  fs::path tmp = path;
  tmp.replace_extension("tmp");
  // "a.json" goes through "a.tmp", but "a.tmp" would be its own temporary file, so it uses
  // "a.tmp.tmp".
  if (tmp == path) tmp = fs::path(path.string() + ".tmp");
  return tmp;
}

common::Status write_json_file(const fs::path& path, const common::OrderedJson& record) {
  if (fs::path dir = path.parent_path(); !dir.empty()) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
      return common::fail(
          common::Error::io(fmt::format("{}: {}", dir.string(), common::Error::from_error_code(ec).text)));
    }
  }
  return common::write_json_atomic(path, record, /*trailing_newline=*/false, json_temp_path(path));
}

}  // namespace pellora::kiosk
