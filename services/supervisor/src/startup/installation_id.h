// The id that names this installation for as long as its "installation.id" file exists.
#pragma once

#include <filesystem>
#include <string>

#include "supervisor_error.h"

namespace pellora::supervisor {

// Reads the id (the whole file, trimmed of Unicode white space; any content is taken as it is), or
// creates the file with a new UUID and a line feed when it does not exist. Io error on a read, UTF-8
// or write failure. An existing file is never rewritten.
Result<std::string> load_or_create_installation_id(const std::filesystem::path& path);

}  // namespace pellora::supervisor
