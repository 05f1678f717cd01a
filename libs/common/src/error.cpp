/*
 * Formats errno values and std::error_code objects alike as I/O errors carrying both message and
 * number.
 */
#include "pellora/common/error.h"

#include <cstring>

namespace pellora::common {

Error Error::from_errno(int err) { return io(fmt::format("{} (os error {})", std::strerror(err), err)); }

Error Error::from_error_code(const std::error_code& ec) {
  return io(fmt::format("{} (os error {})", ec.message(), ec.value()));
}

}  // namespace pellora::common
