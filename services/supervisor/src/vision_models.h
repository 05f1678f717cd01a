// Download, check and unpack of the configured vision models at start-up.
#pragma once

#include "paths.h"
#include "progress.h"
#include "supervisor_error.h"

namespace pellora::supervisor {

// Makes sure every configured model is present in the models folder, sending its own progress texts.
Status provision_vision_models(const SupervisorPaths& paths, const ProgressSender& progress);

}  // namespace pellora::supervisor
