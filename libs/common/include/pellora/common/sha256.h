// SHA-256 digests as 64 lower-case hexadecimal digits.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "pellora/common/error.h"

namespace pellora::common {

std::string sha256_hex(std::string_view bytes);

// Streams the file through the digest. Io error naming the path on failure.
Result<std::string> sha256_file_hex(const std::filesystem::path& path);

// Lower-case hex of arbitrary bytes.
std::string to_hex(std::string_view bytes);

}  // namespace pellora::common
