// The request files the loop looks at on every pass: restart, shutdown and apply-update.
#pragma once

#include "supervision_loop.h"

namespace pellora::supervisor {

// Stops every child, reloads the environment files with override, builds fresh records and starts
// the core and the optional children again. Returns the new core's ready record.
Result<CoreReady> handle_restart_request(Supervision& s);

// Stops ui, vision, agent and core in that order, each written as STOPPED once it has stopped.
Status handle_shutdown_request(Supervision& s);

}  // namespace pellora::supervisor
