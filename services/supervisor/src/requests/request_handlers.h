// The request files the loop looks at on every pass: restart, shutdown and apply-update.
#pragma once

#include "children/supervision_loop.h"

namespace pellora::supervisor {

// Stops every child, reloads the environment files with override, builds fresh records and starts
// the core and the optional children again. Returns the new core's ready record. Refused with nothing
// changed while the start-up window stays open. A failure after the children were stopped and before
// the new core is ready sets `core_failed_in_restart`: the next pass takes the core up as after a crash.
Result<CoreReady> handle_restart_request(Supervision& s);

// Stops ui, vision, agent and core in that order, each written as STOPPED once it has stopped.
Status handle_shutdown_request(Supervision& s);

// What the request files asked for, as far as the loop is concerned.
enum class LoopDecision { Continue, ExitSuccess };

// Steps 3 to 5 of a pass: the restart, shutdown and apply-update requests, in that order.
// Returns ExitSuccess when an accepted request ends the supervisor (its children already stopped);
// an error ends the run with exit code 1.
Result<LoopDecision> handle_requests(Supervision& s);

}  // namespace pellora::supervisor
