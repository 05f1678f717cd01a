/*
 * Finds the runtime descriptor, a JSON file, and answers two commands from it: one derives the
 * core's addresses, the other returns the whole content with its path. Both choose the path and
 * read the file anew on each call, so a changed descriptor shows at the next one. The environment,
 * program path and working directory are reached through the callables of LookupEnvironment, so a
 * caller can supply others. Failures come back as command errors with a text.
 */
#include "pellora/kiosk/runtime_lookup.h"

#include <unistd.h>

#include <fmt/format.h>

#include "pellora/common/atomic_file.h"
#include "pellora/common/env.h"
#include "pellora/common/utf8.h"

namespace pellora::kiosk {

namespace fs = std::filesystem;
using common::Json;

LookupEnvironment LookupEnvironment::system() {
  LookupEnvironment env;
  env.env_with_legacy = [](std::string_view name) { return common::env_raw_with_legacy(name); };
  env.program_path = []() -> std::optional<fs::path> {
    std::error_code ec;
    // On Linux this link names the running binary. The error_code form does not throw on a file
    // system error; a failure becomes nullopt and the lookup goes on to the next place.
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return p;
  };
  env.current_dir = []() -> std::optional<fs::path> {
    std::error_code ec;
    fs::path p = fs::current_path(ec);
    if (ec) return std::nullopt;
    return p;
  };
  return env;
}

namespace {

// The install root that holds the program as <root>/versions/<version>/<folder>/<program>.
std::optional<fs::path> install_root_of(const fs::path& program) {
  fs::path p = program;
  // Four steps drop the program, its folder, the version and "versions":
  // /opt/p/versions/1.2/bin/app gives /opt/p. The folder names are not compared here;
  // runtime_descriptor_path looks for the install's markers.
  for (int i = 0; i < 4; ++i) {
    if (!p.has_relative_path() && p.has_root_path()) return std::nullopt;  // already at "/"
    fs::path parent = p.parent_path();
    // A relative path with too few parts runs out here with an empty parent.
    if (parent == p || parent.empty()) return std::nullopt;
    p = parent;
  }
  return p;
}

struct ReadDescriptor {
  fs::path path;
  Json value;
};

// Reads and parses the descriptor. Later duplicates of a key replace earlier ones.
std::expected<ReadDescriptor, std::string> read_descriptor(const LookupEnvironment& env) {
  fs::path path = runtime_descriptor_path(env);
  const std::string shown = path.string();
  auto text = common::read_file_utf8(path);
  if (!text) {
    // The file reader names the path itself; the message here names it once.
    std::string reason = text.error().text;
    const std::string prefix = shown + ": ";
    // For example "/r/runtime.json: denied" is cut to "denied" before the path is put in front
    // again.
    if (reason.starts_with(prefix)) reason.erase(0, prefix.size());
    return std::unexpected(fmt::format("failed to read {}: {}", shown, reason));
  }
  auto value = common::parse_json_strict(*text, common::DuplicateKeys::LastWins);
  if (!value) return std::unexpected(fmt::format("failed to parse {}: {}", shown, value.error().text));
  return ReadDescriptor{std::move(path), std::move(*value)};
}

}  // namespace

// The first place that applies wins: the named file, the named folder, the install root, then the
// working directory. The descriptor itself is not looked for, so a missing one shows up only when
// it is read. env_with_legacy must be set, while the other two callables may be empty.
fs::path runtime_descriptor_path(const LookupEnvironment& env) {
  if (auto file = env.env_with_legacy("PELLORA_RUNTIME_FILE")) return fs::path(*file);
  if (auto dir = env.env_with_legacy("PELLORA_RUNTIME_DIR")) return fs::path(*dir) / "runtime.json";
  if (auto program = env.program_path ? env.program_path() : std::nullopt) {
    if (auto root = install_root_of(*program)) {
      // Both markers must be there, or a program that merely lies four folders deep would be taken
      // for an install.
      if (common::path_exists(*root / "current.json") && common::path_exists(*root / "versions")) {
        return *root / "runtime" / "runtime.json";
      }
    }
  }
  auto cwd = env.current_dir ? env.current_dir() : std::nullopt;
  return cwd.value_or(fs::path(".")) / "runtime" / "runtime.json";
}

CommandResult get_runtime_config(const LookupEnvironment& env) {
  auto descriptor = read_descriptor(env);
  if (!descriptor) return command_error(std::move(descriptor.error()));
  const Json& root = descriptor->value;
  // A root that is no object gets the same message as a missing "core", because the caller lacks
  // the same thing in both cases.
  if (!root.is_object()) return command_error("runtime descriptor has no core object");
  auto core = root.find("core");
  if (core == root.end() || !core->is_object()) return command_error("runtime descriptor has no core object");
  auto http = core->find("httpUrl");
  if (http == core->end() || !http->is_string()) return command_error("runtime descriptor has no core.httpUrl");
  auto ws = core->find("wsUrl");
  if (ws == core->end() || !ws->is_string()) return command_error("runtime descriptor has no core.wsUrl");
  common::OrderedJson out = common::OrderedJson::object();
  // The suffix is joined as plain text: a base ending in ":8080" ends in ":8080/api/v1".
  out["coreHttpUrl"] = http->get<std::string>() + "/api/v1";
  out["coreWsUrl"] = ws->get<std::string>() + "/ws";
  return out;
}

// Needs no "core" object, so a descriptor that get_runtime_config rejects can still be shown, as
// long as it parses.
CommandResult get_runtime_diagnostics(const LookupEnvironment& env) {
  auto descriptor = read_descriptor(env);
  if (!descriptor) return command_error(std::move(descriptor.error()));
  common::OrderedJson out = common::OrderedJson::object();
  // A Linux path may hold any bytes, while JSON text must be UTF-8.
  out["runtimeFile"] = common::utf8_lossy(descriptor->path.string());
  // Json keeps object keys in byte order; carry that order over as it stands.
  out["descriptor"] = common::OrderedJson::parse(descriptor->value.dump());
  return out;
}

}  // namespace pellora::kiosk
