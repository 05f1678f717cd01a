/*
 * Makes version 4 UUIDs from the kernel's random source and prints them in lowercase 8-4-4-4-12
 * form.
 */
#include "pellora/common/uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace pellora::common {

Uuid new_uuid_v4() {
  Uuid u{};
  std::size_t got = 0;
  while (got < u.size()) {
    // getrandom may return fewer bytes than asked for, so each pass fills the rest from got
    // onward.
    ssize_t n = ::getrandom(u.data() + got, u.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("getrandom failed");  // no entropy source at all: nothing sane to do
    }
    got += static_cast<std::size_t>(n);
  }
  // Sets the version nibble to 4 and the top two bits of byte 8 to 10: 0xAB becomes 0x4B here, and
  // 0xFF becomes 0xBF below.
  u[6] = static_cast<std::uint8_t>((u[6] & 0x0F) | 0x40);
  u[8] = static_cast<std::uint8_t>((u[8] & 0x3F) | 0x80);
  return u;
}

std::string uuid_to_string(const Uuid& u) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < u.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kDigits[u[i] >> 4]);
    out.push_back(kDigits[u[i] & 0xF]);
  }
  return out;
}

}  // namespace pellora::common
