#include "splash_window.h"

namespace pellora::supervisor {

// No painted window is built into this program yet: every start takes the no-window path.
void run_bootstrap_window(ProgressReceiver receiver) { drain_progress(receiver); }

}  // namespace pellora::supervisor
