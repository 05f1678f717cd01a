// The release install: prove the release with its signed manifest, download and check the suite
// archive, unpack it into staging and make its version current.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "updater/context.h"
#include "updater/release_api.h"
#include "updater/staged_update.h"
#include "updater/update_config.h"

namespace pellora::kiosk::updater {

inline constexpr std::string_view kPhaseRelease = "GitHub-Release wird geprueft";
inline constexpr std::string_view kPhaseManifest = "Release-Manifest wird geprueft";
inline constexpr std::string_view kPhaseDownload = "Release wird geladen";
inline constexpr std::string_view kPhaseVerify = "Archiv wird verifiziert";
inline constexpr std::string_view kPhaseUnpack = "Archiv wird entpackt";
inline constexpr std::string_view kPhaseDeploy = "Version wird bereitgestellt";

// Downloads the release manifest and its signature into `staging_dir`, proves the signature with
// the configured key, and returns the SHA-256 that the signed manifest names for `archive_name` of
// `version`. Errors: "release public key required", "release manifest asset missing", "release
// manifest signature missing", the download, decoder, verifier and manifest-reader texts.
Result<std::string> check_release_manifest(const UpdaterContext& app, const UpdateConfig& config,
                                           const std::vector<GitHubAsset>& assets, const fs::path& staging_dir,
                                           std::string_view version, std::string_view archive_name);

// Moves `new_dir` to <root>/versions/<version> and records the version in current.json. An old
// folder of that version is moved aside first and removed only once the new one is in place and
// current.json is written; any failure puts both back. Reinstalling the current version keeps the
// recorded previous version.
Status deploy_version(const fs::path& install_root, const fs::path& staging_dir, const fs::path& new_dir,
                      std::string_view version);

// The whole pipeline, reporting its six phases to the context's install status. Each step's
// error ends it with that text.
Result<StagedUpdate> run_update_install(const UpdaterContext& app);

// The pipeline run in the caller's thread. Refuses with "update installation already running"
// while a background install runs.
Result<StagedUpdate> install_update_now(const UpdaterContext& app);

}  // namespace pellora::kiosk::updater
