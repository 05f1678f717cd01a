/*
 * Logs a warning and reports success, so start-up carries on without any model being fetched.
 */
#include "vision_models.h"

#include "log.h"

namespace pellora::supervisor {

Status provision_vision_models(const SupervisorPaths&, const ProgressSender&) {
  log_event("stdout", "warn", "vision model provisioning is not built into this supervisor yet; skipped");
  return {};
}

}  // namespace pellora::supervisor
