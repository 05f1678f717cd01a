/*
 * Finds the folder the updater works in and builds paths below it. The sources are tried in turn
 * and the first that yields a value wins; nothing is cached, so a changed environment counts from
 * the next call.
 */
#include "updater/install_root.h"

#include "pellora/common/atomic_file.h"
#include "pellora/common/utf8.h"

namespace pellora::kiosk::updater {
namespace {

// The variable's value when it is set and valid UTF-8.
std::optional<std::string> unicode_env(const UpdaterContext& app, std::string_view name) {
  auto v = app.env(std::string(name));
  if (!v || !common::is_valid_utf8(*v)) return std::nullopt;
  return v;
}

// The program's fourth parent when it is marked as an install root.
std::optional<fs::path> root_beside_program(const UpdaterContext& app) {
  auto program = app.program_path();
  if (!program || program->empty()) return std::nullopt;
  fs::path dir = *program;
  // For /opt/kiosk/versions/0.7.0/bin/shell the four steps give bin, 0.7.0, versions and then
  // /opt/kiosk. A path that is too short yields nothing; the file system's root is its own parent,
  // hence the second test.
  for (int i = 0; i < 4; ++i) {
    if (!dir.has_parent_path() || dir.parent_path() == dir) return std::nullopt;
    dir = dir.parent_path();
  }
  if (common::path_exists(dir / "current.json") && common::path_exists(dir / "versions")) return dir;
  return std::nullopt;
}

}  // namespace

Result<fs::path> resolve_install_root(const UpdaterContext& app) {
  if (auto v = unicode_env(app, kInstallRootVar)) return fs::path(*v);
  if (auto v = unicode_env(app, kLegacyInstallRootVar)) return fs::path(*v);
  if (auto root = root_beside_program(app)) return *root;
  auto data = app.app_data_dir();
  if (!data) return common::fail(data.error());
  return *data / "Pellora";
}

Result<fs::path> config_file_path(const UpdaterContext& app, std::string_view name) {
  auto root = resolve_install_root(app);
  if (!root) return root;
  return config_file_path(*root, name);
}

fs::path config_file_path(const fs::path& install_root, std::string_view name) {
  return install_root / "data" / "config" / fs::path(name);
}

fs::path version_dir(const fs::path& install_root, std::string_view version) {
  // An absolute right-hand side would replace the install root in this join, so `version` has to
  // be a relative name.
  return install_root / "versions" / fs::path(version);
}

}  // namespace pellora::kiosk::updater
