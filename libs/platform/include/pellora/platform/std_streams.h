// Standard streams that are closed at start are opened on /dev/null, so that no file the program
// opens later (a lock, a log) becomes fd 0, 1 or 2 by accident.
#pragma once

namespace pellora::platform {

void ensure_standard_streams();

}  // namespace pellora::platform
