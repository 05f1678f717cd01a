// Reading picture files (BMP, ICO and the other formats the system's image loaders know) into pixels.
#pragma once

#include <filesystem>

#include "pellora/common/error.h"
#include "pellora/platform/pixel_canvas.h"

namespace pellora::platform {

// Loads the picture and stretches it to exactly width × height pixels (aspect ratio not kept). An icon
// file gives its entry that suits the size best. Fails (Io) when the file cannot be read or decoded,
// or when a size is below 1.
common::Result<Image> load_image_file(const std::filesystem::path& path, int width, int height);

}  // namespace pellora::platform
