// Random version 4 UUIDs.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace pellora::common {

using Uuid = std::array<std::uint8_t, 16>;

// 16 random bytes from the system's generator with the version 4 and variant bits set.
Uuid new_uuid_v4();

// Hyphenated lower-case form, 36 characters.
std::string uuid_to_string(const Uuid& uuid);

inline std::string new_uuid_v4_string() { return uuid_to_string(new_uuid_v4()); }

}  // namespace pellora::common
