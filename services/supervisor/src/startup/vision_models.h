// Download, check and unpack of the configured vision models at start-up.
#pragma once

#include <filesystem>
#include <ostream>

#include "paths.h"
#include "splash/progress.h"
#include "supervisor_error.h"

namespace pellora::supervisor {

// Makes sure every configured model is present in `<data>/vision/models`, sending its own progress
// texts. The configuration is `<data>/config/vision-models.json`, else the shipped
// `<install root>/defaults/vision-models.json`; with neither there is nothing to do. Models whose
// presence path exists are skipped; a model without address or with one outside the allowlist is
// skipped with a notice on standard error. Others are downloaded through a temporary file that is
// renamed into place only after its digest matched; ".zip" files are then unpacked into the models
// folder. Any other failure is returned and ends the start-up.
Status provision_vision_models(const SupervisorPaths& paths, const ProgressSender& progress);
// The same, with the notices written to `notices`.
Status provision_vision_models(const SupervisorPaths& paths, const ProgressSender& progress, std::ostream& notices);

// Unpacks a model archive into `models_dir`: first into a hidden staging folder beside it, then
// moves the unpacked entries into place, so that a failed unpack leaves no partial folder that would
// count as a present model. Message errors from the ZIP reader, Io errors from the file system.
Status unpack_model_archive(const std::filesystem::path& archive, const std::filesystem::path& models_dir);

}  // namespace pellora::supervisor
