// Names that come from a release and become paths: they must stay inside their folders.
#pragma once

#include <string_view>

#include "updater/context.h"

namespace pellora::kiosk::updater {

// An asset name used as one plain file name: not empty, not "." or "..", no "/", "\", ":" or NUL.
Status check_asset_file_name(std::string_view name);

// A version used as a folder path below its folder: not empty, parts separated by "/" that are
// neither empty nor "." nor "..", no "\", ":" or NUL (so no root and no drive).
Status check_version_path(std::string_view version);

}  // namespace pellora::kiosk::updater
