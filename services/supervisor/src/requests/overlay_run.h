// The overlay helper's side of the apply-update request: carried out in pellora-apply-update, a
// detached process, once the supervisor has gone. The supervisor's side is apply_update_request.h.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

#include "requests/apply_update_request.h"
#include "supervisor_error.h"

namespace pellora::supervisor {

// Carries out one overlay: wait for the old supervisor, copy the shipped update.json when needed,
// unpack, copy over the install root, write the result files, remove the request and start the
// supervisor through `launch`. On failure writes the failure files, moves the request to its failed
// name (so a bad archive is not applied again at every start) and starts nothing.
using Launcher = std::function<Status(const std::filesystem::path& program, const std::filesystem::path& cwd)>;
// `settle` is the pause after the old supervisor has gone, before any file is touched.
Status run_overlay(const OverlayJob& job, const Launcher& launch,
                   std::chrono::milliseconds settle = std::chrono::milliseconds(500));

}  // namespace pellora::supervisor
