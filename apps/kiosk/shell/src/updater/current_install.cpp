/*
 * Reads and writes the small JSON record of the current and the previous version. Reading goes
 * from the file's text through a strict parse to the record reader, and the first failure is
 * passed on. Both writing functions take one process-wide mutex while plain reads do not, so a
 * change that depends on the present content belongs in update_current_install.
 */
#include "updater/current_install.h"

#include <mutex>

#include "pellora/common/atomic_file.h"
#include "updater/install_root.h"
#include "updater/json_file.h"
#include "updater/record_json.h"

namespace pellora::kiosk::updater {
namespace {

// One mutex serves every path, and it holds back only threads of this process, not other
// processes.
std::mutex& current_install_lock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

Result<CurrentInstall> parse_current_install(std::string_view text) {
  auto v = common::parse_json_strict(text);
  if (!v) return common::fail(v.error());
  common::RecordReader r(*v, "CurrentInstall", text, {"currentVersion", "previousVersion"});
  if (auto s = r.expect_record(); !s) return common::fail(s.error());
  auto current = r.required_string("currentVersion");
  if (!current) return common::fail(current.error());
  auto previous = r.optional_string("previousVersion");
  if (!previous) return common::fail(previous.error());
  return CurrentInstall{std::move(*current), std::move(*previous)};
}

common::OrderedJson to_json(const CurrentInstall& install) {
  common::OrderedJson j = common::OrderedJson::object();
  j["currentVersion"] = install.currentVersion;
  j["previousVersion"] = nullable(install.previousVersion);
  return j;
}

Result<CurrentInstall> read_current_install(const fs::path& path) {
  auto text = common::read_file_utf8(path);
  if (!text) return common::fail(text.error());
  return parse_current_install(*text);
}

Result<std::string> read_current_version(const UpdaterContext& app) {
  auto root = resolve_install_root(app);
  if (!root) return common::fail(root.error());
  auto install = read_current_install(*root / kCurrentInstallFile);
  if (!install) return common::fail(install.error());
  return std::move(install->currentVersion);
}

Status write_current_install(const fs::path& path, const CurrentInstall& install) {
  std::lock_guard guard(current_install_lock());
  return write_json_atomic(path, to_json(install));
}

Status update_current_install(
    const fs::path& path, const std::function<Result<CurrentInstall>(const Result<CurrentInstall>& present)>& update) {
  std::lock_guard guard(current_install_lock());
  // A failed read is handed to `update` instead of ending the call, so the callback can start a
  // new record when the file is absent or broken. The callback runs with the lock held and must
  // not call either writing function, since the mutex is not recursive.
  auto next = update(read_current_install(path));
  if (!next) return common::fail(next.error());
  return write_json_atomic(path, to_json(*next));
}

}  // namespace pellora::kiosk::updater
