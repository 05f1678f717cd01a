/*
 * Answers whether the release service offers another version than the installed one, and switches
 * the install back to its previous version. check_update goes from the stored configuration
 * through the address test and the request to a flat answer; get_update_state adds what
 * current.json says about going back. rollback_update works on current.json and the versions
 * folder alone, without a request, and uses the same manifest test that decides canRollback.
 */
#include "updater/release_check.h"

#include "pellora/common/atomic_file.h"
#include "pellora/common/utf8.h"
#include "updater/current_install.h"
#include "updater/install_root.h"
#include "updater/record_json.h"
#include "updater/release_api.h"
#include "updater/release_names.h"
#include "updater/update_config.h"

namespace pellora::kiosk::updater {
namespace {

// An install record that cannot be read is not an error here: the built-in version stands in for
// it.
std::string current_version_or_builtin(const UpdaterContext& app) {
  auto v = read_current_version(app);
  return v ? *v : std::string(kBuiltInVersion);
}

// A version named in current.json that would leave the versions folder has no manifest there.
bool has_version_manifest(const fs::path& root, const std::string& version) {
  return check_version_path(version) && common::path_exists(version_dir(root, version) / "manifest.json");
}

}  // namespace

common::OrderedJson to_json(const UpdateCheck& c) {
  common::OrderedJson j = common::OrderedJson::object();
  j["configured"] = c.configured;
  j["updateAvailable"] = c.updateAvailable;
  j["currentVersion"] = c.currentVersion;
  j["latestVersion"] = nullable(c.latestVersion);
  j["releaseName"] = nullable(c.releaseName);
  j["releaseNotes"] = nullable(c.releaseNotes);
  j["assetName"] = nullable(c.assetName);
  j["assetSizeBytes"] = nullable(c.assetSizeBytes);
  return j;
}

common::OrderedJson to_json(const UpdateState& s) {
  // The state's keys are added to the check's own object, so readers get one flat record, not a
  // nested check.
  common::OrderedJson j = to_json(s.check);
  j["previousVersion"] = nullable(s.previousVersion);
  j["canRollback"] = s.canRollback;
  return j;
}

Result<UpdateCheck> check_update(const UpdaterContext& app) {
  auto config = load_update_config(app);
  if (!config) return common::fail(config.error());
  if (common::is_blank(config->releaseApiUrl)) {
    UpdateCheck c;
    c.currentVersion = current_version_or_builtin(app);
    return c;
  }
  // Tested before the request because the request to this address carries the token.
  if (auto s = validate_release_api_url(app, config->releaseApiUrl); !s) return common::fail(s.error());
  auto release = fetch_latest_release(*config);
  if (!release) return common::fail(release.error());
  // With stableOnly set, a draft or prerelease ends the check with an error; it is not reported as
  // "no update".
  if (config->stableOnly && (release->draft || release->prerelease)) {
    return common::fail(Error::message("latest release is not stable"));
  }
  UpdateCheck c;
  c.configured = true;
  c.latestVersion = version_from_tag(release->tag_name);
  c.currentVersion = current_version_or_builtin(app);
  // A release without a suite archive still succeeds: both asset fields stay empty and
  // updateAvailable is decided without them.
  if (const GitHubAsset* asset = find_suite_asset(*release)) {
    c.assetName = asset->name;
    c.assetSizeBytes = asset->size;
  }
  // Versions are compared as text, with no notion of newer or older: 1.4.0 against 1.5.0 gives
  // true in either direction.
  c.updateAvailable = *c.latestVersion != c.currentVersion;
  c.releaseName = std::move(release->name);
  c.releaseNotes = std::move(release->body);
  return c;
}

Result<UpdateState> get_update_state(const UpdaterContext& app) {
  auto root = resolve_install_root(app);
  if (!root) return common::fail(root.error());
  UpdateState state;
  std::string current(kBuiltInVersion);
  // If the record cannot be read, the built-in version stays, there is no previous version, and
  // canRollback becomes false.
  if (auto install = read_current_install(*root / kCurrentInstallFile)) {
    current = std::move(install->currentVersion);
    state.previousVersion = std::move(install->previousVersion);
  }
  state.canRollback = state.previousVersion && has_version_manifest(*root, *state.previousVersion);
  auto check = check_update(app);
  if (!check) return common::fail(check.error());
  state.check = std::move(*check);
  // Must follow the move above, which replaces the whole check. It makes the current version come
  // from the same read as previousVersion.
  state.check.currentVersion = std::move(current);
  return state;
}

Status rollback_update(const UpdaterContext& app) {
  auto root = resolve_install_root(app);
  if (!root) return common::fail(root.error());
  return update_current_install(*root / kCurrentInstallFile,
                                [&](const Result<CurrentInstall>& present) -> Result<CurrentInstall> {
                                  // The tests run on the record handed to this callback, so the
                                  // versions checked are the ones swapped. With 1.5.0 current and
                                  // 1.4.0 previous the new record holds 1.4.0 and 1.5.0, so a
                                  // second rollback undoes the first.
                                  if (!present) return common::fail(present.error());
                                  if (!present->previousVersion)
                                    return common::fail(Error::message("no previous version"));
                                  if (!has_version_manifest(*root, *present->previousVersion)) {
                                    return common::fail(Error::message("previous version manifest missing"));
                                  }
                                  return CurrentInstall{*present->previousVersion, present->currentVersion};
                                });
}

}  // namespace pellora::kiosk::updater
