// core.ready.json: what the core server announces once it accepts connections.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "supervisor_error.h"

namespace pellora::supervisor {

struct CoreReady {
  std::uint32_t pid = 0;
  std::string http_url;
  std::string ws_url;
  std::uint16_t port = 0;
  std::optional<std::string> version;  // null counts as absent
};

// Reads one CoreReady object: keys in any order, unknown keys skipped, a repeated key, a missing
// required key, a wrong type or range, or trailing text fail with a Json error naming the fault.
Result<CoreReady> parse_core_ready(std::string_view text);

}  // namespace pellora::supervisor
