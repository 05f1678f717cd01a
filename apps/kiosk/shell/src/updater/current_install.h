// current.json: which version folder is active and which was active before.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "pellora/common/json_strict.h"
#include "updater/context.h"

namespace pellora::kiosk::updater {

inline constexpr std::string_view kCurrentInstallFile = "current.json";

struct CurrentInstall {
  std::string currentVersion;
  std::optional<std::string> previousVersion;
};

// Reads one CurrentInstall from JSON text (object or array form). Fails with the JSON reader's text.
Result<CurrentInstall> parse_current_install(std::string_view text);
common::OrderedJson to_json(const CurrentInstall& install);

// Reads and parses the file: the file system's or the JSON reader's error text on failure.
Result<CurrentInstall> read_current_install(const fs::path& path);

// The currentVersion of <install root>/current.json, or why it could not be read.
Result<std::string> read_current_version(const UpdaterContext& app);

// Writes the file whole (both keys, previousVersion null when none), fsynced.
Status write_current_install(const fs::path& path, const CurrentInstall& install);

// Runs `update` on the file's present record (or the read error) and writes what it returns, all
// under the process's one current.json lock, so that two writers never interleave their
// read-and-write or share the temporary file. `update` returning an error writes nothing.
Status update_current_install(
    const fs::path& path, const std::function<Result<CurrentInstall>(const Result<CurrentInstall>& present)>& update);

}  // namespace pellora::kiosk::updater
