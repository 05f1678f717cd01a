// The overlay helper's side of the apply-update request: carried out in pellora-apply-update, a
// detached process, once the supervisor has gone. The supervisor's side is apply_update_request.h;
// its start-up puts back an overlay that was cut short (recover_unfinished_overlay).
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "requests/apply_update_request.h"
#include "requests/overlay_journal.h"
#include "supervisor_error.h"

namespace pellora::supervisor {

// Carries out one overlay: wait for the old supervisor, put back (or complete) an earlier overlay
// that has not ended, copy the shipped update.json when needed, unpack, copy over the install root,
// write the result files, remove the request and start the supervisor through `launch`. Every change
// to the installation is recorded in a journal on disk before it is made, and every file the overlay
// replaces is kept until the copy has ended: when a step fails before that, every file is put back as
// it was (a seeded update.json and the files and folders the copy made are removed), the failure files
// are written, the request is moved to its failed name (so a bad archive is not applied again at every
// start) and the supervisor is started again on the old installation. Only when the installation
// cannot be put back, or the request cannot be moved aside, is nothing started; the journal then stays
// for the next start. The failed update-status.json names the version installed afterwards: the old
// one (the last overlay's target, else this program's own version), or the target when only a step
// after the copy failed.
using Launcher = std::function<Status(const std::filesystem::path& program, const std::filesystem::path& cwd)>;
// Called before each file of the update is written into the installation, with its path relative to
// the install root; an error fails the overlay there (tests stand in a full disk with it).
using OverlayFileStep = std::function<Status(const std::filesystem::path& relative)>;
// Seams for tests.
struct OverlayHooks {
  OverlayFileStep before_file = {};
  // Called once every file of the update is in place and the journal says so, before the result
  // files are written (tests end the process there, as a crash would).
  std::function<void()> after_copy = {};
  // Stands in for linkat(2) when the replaced files are kept.
  OverlayLinkAt link = {};
};
// `settle` is the pause after the old supervisor has gone, before any file is touched.
Status run_overlay(const OverlayJob& job, const Launcher& launch,
                   std::chrono::milliseconds settle = std::chrono::milliseconds(500), const OverlayHooks& hooks = {});

// What became of an overlay that had not ended (its helper killed, the power cut).
enum class OverlayRecovery {
  None,            // there was none
  PutBack,         // the installation is the old one again
  CarriedThrough,  // every file was in place: the overlay was completed
};

// Looks for the journal of an overlay of `install_root` that has not ended in the runtime folder, and
// puts the installation back as it was, or, when the journal records that every file was in place,
// completes the overlay (last-update.json). Either way update-status.json says so (put back: failed,
// with "the update was interrupted ..." as its error, also in apply-update.failed.json, and the old
// version as the current one). With `request`, the apply-update request is moved to its failed name
// (put back) or removed (completed); without, it is left alone. Error, with the backup folder and its
// journal left in place: a running overlay holds the journal, it cannot be read, or the installation
// cannot be put back (update-status.json then says so as well).
Result<OverlayRecovery> recover_unfinished_overlay(const std::filesystem::path& install_root,
                                                   const std::filesystem::path& runtime_dir,
                                                   const std::optional<std::filesystem::path>& request);

// The error of an overlay that was put back after it had been interrupted.
inline constexpr const char* kOverlayInterruptedError =
    "the update was interrupted before it had ended; the installation was put back as it was";

// The name of the folder in the runtime folder that holds the replaced files during an overlay.
inline constexpr const char* kOverlayBackupFolderName = "overlay-backup";

}  // namespace pellora::supervisor
