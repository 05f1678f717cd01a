// An overlay update that did not end (its helper killed, the power cut) is put back, or completed,
// before anything runs on the installation.
#pragma once

#include "paths.h"
#include "supervisor_error.h"

namespace pellora::supervisor {

// Puts back or completes an overlay of the installation that has not ended (recover_unfinished_overlay,
// with the apply-update request) and logs which. When that changed the program file this process runs
// from, that file is started afresh in this process's place (exec), so that only the installation's
// own supervisor goes on; this returns only when there is nothing to do or when that fails. Error: the
// overlay is still running, its journal cannot be read, or the installation cannot be put back;
// nothing may run on the installation then.
Status settle_interrupted_update(const SupervisorPaths& paths);

}  // namespace pellora::supervisor
