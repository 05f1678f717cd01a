// Start-up from the process group on (steps that need the lock), then the supervision loop.
#pragma once

#include "splash/progress.h"
#include "startup/supervisor_main.h"

namespace pellora::supervisor {

// Prepares the children's process group, loads the child commands, provisions the vision models,
// migrates the database, registers the stop handler, writes the first runtime.json, starts the core
// and the optional children, then supervises them until a stop. Returns the exit code of a normal end.
Result<int> supervise(StartupState& state, const ProgressSender& progress);

}  // namespace pellora::supervisor
