// The install root and its environment file ("launcher.env" / "supervisor.env"), loaded into the
// process environment with the double-brace templates replaced.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pellora/common/env_text.h"
#include "supervisor_error.h"

namespace pellora::supervisor {

// PELLORA_INSTALL_ROOT, else VESSA_INSTALL_ROOT (raw, empty counts), else the program's folder, or its
// parent when that folder is named exactly "supervisor".
std::optional<std::filesystem::path> locate_install_root();

// The same rule for a given program file path (for tests and for callers that know the path).
std::optional<std::filesystem::path> install_root_for_program(const std::filesystem::path& program_file);

// Templates are not replaced by this reader.
using common::parse_env_text;

struct TemplateFolders {
  std::string install_root;
  std::string data_dir;
  std::string runtime_dir;
  std::string log_dir;
  std::string version_dir;
};

// The folders the templates stand for, under `install_root`; version_dir names current.json's
// currentVersion when that file exists. Fails (Io/Json) on an unreadable or malformed current.json.
Result<TemplateFolders> template_folders(const std::filesystem::path& install_root);

// Replaces {{install_root}}, {{data_dir}}, {{runtime_dir}}, {{log_dir}}, {{version_dir}} in that order.
std::string replace_templates(std::string value, const TemplateFolders& folders);

// The first of data/config/launcher.env, data/config/supervisor.env, defaults/launcher.env that exists.
std::optional<std::filesystem::path> find_env_file(const std::filesystem::path& install_root);

// Loads the environment file into the process environment. Without `override`, variables that are
// already set keep their values. Only the main thread may call this, with no other thread reading env.
Status load_env_files(bool override);

}  // namespace pellora::supervisor
