// The shell's start: context thread, single instance, window "main", scheme, bridge, event loop.
#pragma once

namespace pellora::kiosk {

// Runs the shell until its event loop ends and returns the process exit code: 0 normally and for
// a second start handed over to the running shell; 101 when the start fails (one line on stderr).
int run();

}  // namespace pellora::kiosk
