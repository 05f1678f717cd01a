#include "pellora/platform/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace pellora::platform {

void lower_current_thread_priority() {
  // On Linux the nice value belongs to the thread when addressed by its thread id.
  (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
}

}  // namespace pellora::platform
