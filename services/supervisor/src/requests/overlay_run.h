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
// supervisor through `launch`. Every file the overlay replaces is kept until the copy has ended: when
// a step fails before that, every file is put back as it was (a seeded update.json and the files and
// folders the copy made are removed), the failure files are written, the request is moved to its
// failed name (so a bad archive is not applied again at every start) and the supervisor is started
// again on the old installation. Only when the installation cannot be put back, or the request cannot
// be moved aside, is nothing started. The failed update-status.json names the version installed
// afterwards: the old one (the last overlay's target, else this program's own version), or the target
// when only a step after the copy failed.
using Launcher = std::function<Status(const std::filesystem::path& program, const std::filesystem::path& cwd)>;
// Called before each file of the update is written into the installation, with its path relative to
// the install root; an error fails the overlay there (tests stand in a full disk with it).
using OverlayFileStep = std::function<Status(const std::filesystem::path& relative)>;
// `settle` is the pause after the old supervisor has gone, before any file is touched.
Status run_overlay(const OverlayJob& job, const Launcher& launch,
                   std::chrono::milliseconds settle = std::chrono::milliseconds(500),
                   const OverlayFileStep& before_file = {});

// The name of the folder in the runtime folder that holds the replaced files during an overlay.
inline constexpr const char* kOverlayBackupFolderName = "overlay-backup";

}  // namespace pellora::supervisor
