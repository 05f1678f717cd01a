// The shell's whole-file JSON write.
#pragma once

#include <filesystem>

#include "pellora/common/error.h"
#include "pellora/common/json_strict.h"

namespace pellora::kiosk {

// Pretty JSON (two-space indent, keys in the record's order, no line end after the closing brace),
// written through "<name>.tmp" beside the path (extension replaced by "tmp") and renamed over it.
// Creates missing parent folders. On failure the target keeps its old content and no temporary file
// stays behind; the error is the operating system's text naming the path.
common::Status write_json_file(const std::filesystem::path& path, const common::OrderedJson& record);

// The temporary file write_json_file goes through.
std::filesystem::path json_temp_path(const std::filesystem::path& path);

}  // namespace pellora::kiosk
