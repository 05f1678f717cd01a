// Unpacking the suite archive.
#pragma once

#include "updater/context.h"

namespace pellora::kiosk::updater {

// Unpacks every entry of the ZIP archive below `target` (which must exist). An entry whose name
// would leave the target fails with "zip entry escapes target"; other errors are the ZIP reader's
// or the file system's texts. Entries written before a failure stay.
Status extract_zip_archive(const fs::path& archive, const fs::path& target);

}  // namespace pellora::kiosk::updater
