// The text form of environment files ("KEY=value" lines), shared by the supervisor's launcher.env and
// the vision sidecar's .env.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pellora::common {

// The key/value pairs of an environment file's text, in file order, values with surrounding double
// quotes removed. Lines without "=", blank lines, "#" lines and lines with an empty key or a NUL byte
// are skipped.
std::vector<std::pair<std::string, std::string>> parse_env_text(std::string_view text);

}  // namespace pellora::common
