// The shell's way of writing a small JSON record file whole.
#pragma once

#include <optional>

#include "pellora/common/json_strict.h"
#include "updater/context.h"

namespace pellora::kiosk::updater {

// Creates the missing parent folders, writes `record` (two-space indentation, keys in their order,
// no closing line break) to the path with its extension replaced by "tmp", fsyncs it and renames it
// over `path`. With `mode`, the file carries exactly those permission bits. On failure the target
// keeps its old content; the error is the file system's text.
Status write_json_atomic(const fs::path& path, const common::OrderedJson& record,
                         std::optional<unsigned> mode = std::nullopt);

}  // namespace pellora::kiosk::updater
