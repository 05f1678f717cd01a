// The shell's way of writing a small JSON record file whole.
#pragma once

#include <optional>

#include "pellora/common/json_strict.h"
#include "updater/context.h"

namespace pellora::kiosk::updater {

// Creates the missing parent folders, writes `record` (two-space indentation, keys in their order,
// no closing line break) to json_temp_path(path), fsyncs it and renames it over `path`. With `mode`,
// the file carries exactly those permission bits. On failure the target keeps its old content; the
// error is the file system's text naming the path.
Status write_json_atomic(const fs::path& path, const common::OrderedJson& record,
                         std::optional<unsigned> mode = std::nullopt);

// The temporary file of write_json_atomic: the path with its extension replaced by "tmp" (a path
// that already ends in ".tmp" gets ".tmp" added).
fs::path json_temp_path(const fs::path& path);

}  // namespace pellora::kiosk::updater
