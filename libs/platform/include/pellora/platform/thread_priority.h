// Scheduling of the calling thread.
#pragma once

namespace pellora::platform {

// Lowers the calling thread's scheduling priority, so that under load it yields to the program's other
// threads (a window thread next to the start-up work, for one). Best effort: a refusal changes nothing.
void lower_current_thread_priority();

}  // namespace pellora::platform
