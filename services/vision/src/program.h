// The program around `run`: OpenCV's logging and threads, the event loop, the stop signals and the
// exit status.
#pragma once

#include "vision_run.h"

namespace pellora::vision {

// Runs `run` with `deps` until it returns (status 0), fails (1, its text on standard error) or the
// program is stopped by SIGINT, SIGTERM or SIGHUP (0).
int vision_program(const VisionDeps& deps);

}  // namespace pellora::vision
