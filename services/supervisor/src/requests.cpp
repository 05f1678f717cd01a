// The request files of the runtime folder (restart, shutdown, apply-update). Their handlers are
// not part of this supervisor yet: no request is acted on.
#include "supervision_loop.h"

namespace pellora::supervisor {

Result<LoopDecision> handle_requests(Supervision&) { return LoopDecision::Continue; }

}  // namespace pellora::supervisor
