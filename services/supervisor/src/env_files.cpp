/*
 * Finds the install root, derives the template folders from it and copies the variables of one
 * environment file into the process environment with the placeholders filled in. load_env_files
 * runs these steps in that order. A missing root or file counts as success with no file loaded,
 * whereas a file that exists but cannot be read, or a malformed current.json, is an error.
 */
#include "env_files.h"

#include <unistd.h>

#include <cstdlib>

#include "pellora/common/atomic_file.h"
#include "pellora/common/env.h"
#include "pellora/common/json_strict.h"
#include "pellora/common/utf8.h"
#include "pellora/platform/program_path.h"

namespace pellora::supervisor {
namespace fs = std::filesystem;

namespace {

// Folders under the root, joined with the platform's separator.
std::string join(std::string_view base, std::string_view name) {
  std::string out(base);
  // Avoids a doubled slash: "/" and "data" give "/data", and an empty base leaves the name
  // relative.
  if (!out.empty() && out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

// The search resumes behind the inserted text, so a replacement that contains the placeholder is
// not expanded again and the loop ends. `what` must not be empty, as an empty text is found at
// every position.
void replace_all(std::string& text, std::string_view what, std::string_view with) {
  for (std::size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + with.size())) {
    text.replace(pos, what.size(), with);
  }
}

}  // namespace

std::optional<fs::path> install_root_for_program(const fs::path& program_file) {
  fs::path folder = program_file.parent_path();
  if (folder.empty()) return std::nullopt;
  // "/opt/app/supervisor/prog" gives "/opt/app", while "/opt/app/bin/prog" gives "/opt/app/bin". A
  // relative "supervisor/prog" has no parent to offer and gives nothing.
  if (folder.filename() == "supervisor") {
    fs::path parent = folder.parent_path();
    if (parent.empty() || parent == folder) return std::nullopt;
    return parent;
  }
  return folder;
}

std::optional<fs::path> locate_install_root() {
  if (auto v = common::env_raw("PELLORA_INSTALL_ROOT")) return fs::path(*v);
  if (auto v = common::env_raw("VESSA_INSTALL_ROOT")) return fs::path(*v);
  auto program = platform::own_program_file();
  if (!program) return std::nullopt;
  return install_root_for_program(*program);
}

Result<TemplateFolders> template_folders(const fs::path& install_root) {
  std::string root = common::utf8_lossy(install_root.string());
  // version_dir starts as the plain versions folder and stays so without current.json; a
  // currentVersion of "1.2.0" extends it to "versions/1.2.0" under the root.
  TemplateFolders f{root, join(root, "data"), join(root, "runtime"), join(root, "logs"), join(root, "versions")};
  fs::path current = install_root / "current.json";
  if (!common::path_exists(current)) return f;
  auto text = common::read_file_utf8(current);
  if (!text) return fail(text.error());
  auto parsed = common::parse_json_strict(*text);
  if (!parsed) return fail(parsed.error());
  common::RecordReader reader(*parsed, "CurrentInstall", *text);
  if (auto s = reader.expect_object(); !s) return fail(s.error());
  auto version = reader.required_string("currentVersion");
  if (!version) return fail(version.error());
  // Read only for its check: a value of the wrong type fails the load, a good one is dropped.
  if (auto previous = reader.optional_string("previousVersion"); !previous) return fail(previous.error());
  f.version_dir = join(f.version_dir, *version);
  return f;
}

// Each step also scans what earlier steps inserted, so the order matters. Unknown placeholders
// stay as they are.
std::string replace_templates(std::string value, const TemplateFolders& f) {
  replace_all(value, "{{install_root}}", f.install_root);
  replace_all(value, "{{data_dir}}", f.data_dir);
  replace_all(value, "{{runtime_dir}}", f.runtime_dir);
  replace_all(value, "{{log_dir}}", f.log_dir);
  replace_all(value, "{{version_dir}}", f.version_dir);
  return value;
}

std::optional<fs::path> find_env_file(const fs::path& root) {
  // The files are not merged: once one under data/config exists, the defaults are not read at all.
  for (fs::path candidate : {root / "data" / "config" / "launcher.env", root / "data" / "config" / "supervisor.env",
                             root / "defaults" / "launcher.env"}) {
    if (common::path_exists(candidate)) return candidate;
  }
  return std::nullopt;
}

Status load_env_files(bool override) {
  auto root = locate_install_root();
  if (!root) return {};
  // Set before the file is looked for, so the variable is there even without a file. Without
  // `override`, an entry of that name in the file is then skipped as already set.
  if (override || !common::env_raw("PELLORA_INSTALL_ROOT")) {
    ::setenv("PELLORA_INSTALL_ROOT", root->c_str(), 1);
  }
  auto folders = template_folders(*root);
  if (!folders) return fail(folders.error());
  auto file = find_env_file(*root);
  if (!file) return {};
  auto text = common::read_file_utf8(*file);
  if (!text) return fail(text.error());
  for (auto& [key, value] : parse_env_text(*text)) {
    // Should a key come twice, the first value stays without `override`, because it is set by
    // then; with it the last one wins.
    if (!override && common::env_raw(key)) continue;
    ::setenv(key.c_str(), replace_templates(std::move(value), *folders).c_str(), 1);
  }
  return {};
}

}  // namespace pellora::supervisor
