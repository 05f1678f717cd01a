/*
 * Opens /dev/null on whichever of descriptors 0, 1 and 2 is closed, so that a later open cannot
 * land on a standard stream.
 */
#include "pellora/platform/std_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace pellora::platform {

void ensure_standard_streams() {
  // Counting upward leaves no lower number free when open picks one.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);  // lowest free number: this fd
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

}  // namespace pellora::platform
