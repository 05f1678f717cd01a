// Standard base64 (RFC 4648 alphabet) decoded strictly: "=" padding exactly where the length needs
// it, no white space or other byte anywhere, and no stray bits in the last symbol.
#pragma once

#include <string>
#include <string_view>

#include "updater/context.h"

namespace pellora::kiosk::updater {

// The decoded bytes, or a text naming the first fault and its offset.
Result<std::string> decode_base64_strict(std::string_view text);

}  // namespace pellora::kiosk::updater
