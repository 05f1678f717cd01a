/*
 * Installs the latest release from end to end. run_update_install drives the steps in order and
 * stops at the first error: it gets the signed digest for the archive first, then downloads and
 * hashes the archive, and unpacks it only when both digest checks have passed. deploy_version then
 * swaps the version folder into place, records it in current.json, and undoes the swap with
 * renames if a step fails. Progress goes to the shared install status, which also keeps
 * install_update_now from overlapping another run.
 */
#include "updater/install_pipeline.h"

#include <system_error>

#include <fmt/format.h>

#include "pellora/common/atomic_file.h"
#include "pellora/common/sha256.h"
#include "pellora/common/utf8.h"
#include "pellora/common/zip_extract.h"
#include "updater/archive_checksum.h"
#include "updater/current_install.h"
#include "updater/install_root.h"
#include "updater/install_status.h"
#include "updater/manifest_signature.h"
#include "updater/release_download.h"
#include "updater/release_manifest.h"
#include "updater/release_names.h"

namespace pellora::kiosk::updater {
namespace {

// Assets are the outer loop, so when several names match, the release's own asset order decides,
// not the order of `names`. The result points into `assets` and is valid only as long as that
// vector is unchanged.
template <std::size_t N>
const GitHubAsset* first_named(const std::vector<GitHubAsset>& assets, const std::string_view (&names)[N]) {
  for (const auto& a : assets) {
    for (auto n : names) {
      if (a.name == n) return &a;
    }
  }
  return nullptr;
}

Status io_status(const std::error_code& ec) {
  if (ec) return common::fail(Error::from_error_code(ec));
  return {};
}

Status create_dirs(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  return io_status(ec);
}

// fs::rename does not move folders across file systems, so deploying relies on staging and
// versions, both under the install root, sharing one.
Status rename_path(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) return common::fail(Error::io(fmt::format("{} -> {}: {}", from.string(), to.string(), ec.message())));
  return {};
}

// Guards a foreground run in the install status.
class ForegroundRun {
 public:
  // Create this only after begin_foreground has succeeded. The destructor clears the flag on every
  // way out, exceptions included, and would otherwise clear one that belongs to another run.
  explicit ForegroundRun(InstallStatusCell& cell) : cell_(cell) {}
  ~ForegroundRun() { cell_.end_foreground(); }
  ForegroundRun(const ForegroundRun&) = delete;
  ForegroundRun& operator=(const ForegroundRun&) = delete;

 private:
  InstallStatusCell& cell_;
};

}  // namespace

Result<std::string> check_release_manifest(const UpdaterContext& app, const UpdateConfig& config,
                                           const std::vector<GitHubAsset>& assets, const fs::path& staging_dir,
                                           std::string_view version, std::string_view archive_name) {
  // A blank key is an error, not a way to skip the signature, and it is found before anything is
  // downloaded.
  if (common::is_blank(config.publicKeyBase64)) return common::fail(Error::message("release public key required"));
  const GitHubAsset* manifest_asset = first_named(assets, kManifestNames);
  if (!manifest_asset) return common::fail(Error::message("release manifest asset missing"));
  const GitHubAsset* signature_asset = first_named(assets, kSignatureNames);
  if (!signature_asset) return common::fail(Error::message("release manifest signature missing"));
  const fs::path manifest_path = staging_dir / manifest_asset->name;
  const fs::path signature_path = staging_dir / signature_asset->name;
  if (auto s = download_release_asset(app, config, manifest_asset->id, manifest_path); !s)
    return common::fail(s.error());
  if (auto s = download_release_asset(app, config, signature_asset->id, signature_path); !s) {
    return common::fail(s.error());
  }
  // The signature is checked over these exact bytes, and the same buffer is parsed afterwards, so
  // the file is not read again between the check and its use.
  auto manifest_bytes = common::read_file(manifest_path);
  if (!manifest_bytes) return common::fail(manifest_bytes.error());
  auto signature = common::read_file_utf8(signature_path);
  if (!signature) return common::fail(signature.error());
  if (auto s = verify_manifest_signature(config.publicKeyBase64, *manifest_bytes, *signature); !s) {
    return common::fail(s.error());
  }
  // Only signed bytes are parsed.
  auto manifest = parse_release_manifest(*manifest_bytes);
  if (!manifest) return common::fail(manifest.error());
  return manifest_digest_for(*manifest, version, archive_name);
}

Status deploy_version(const fs::path& install_root, const fs::path& staging_dir, const fs::path& new_dir,
                      std::string_view version) {
  const fs::path target = version_dir(install_root, version);
  const fs::path aside = staging_dir / "replaced";
  // A run that ended between moving the old folder aside and moving the new one in left the old
  // folder only here: put it back. Next to a complete version folder it is stale.
  if (common::path_exists(aside)) {
    // The stale copy has to go first, because moving the present version folder onto a non-empty
    // `replaced` would fail.
    if (common::path_exists(target)) {
      std::error_code ec;
      fs::remove_all(aside, ec);
      if (auto s = io_status(ec); !s) return s;
    } else if (auto s = rename_path(aside, target); !s) {
      return s;
    }
  }
  // Asked only after the recovery above, which may just have put the old folder back.
  const bool had_old = common::path_exists(target);
  if (had_old) {
    if (auto s = rename_path(target, aside); !s) return s;
  }
  auto restore_old = [&] {
    // The result is dropped so that the caller sees the error that caused the rollback. If this
    // rename fails too, the old folder stays in `replaced`, where the next run of the same version
    // finds it.
    if (had_old) (void)rename_path(aside, target);
  };
  if (auto s = rename_path(new_dir, target); !s) {
    restore_old();
    return s;
  }
  auto written = update_current_install(
      install_root / kCurrentInstallFile, [&](const Result<CurrentInstall>& present) -> Result<CurrentInstall> {
        // The built-in version is the way back when current.json cannot be read. With 0.7.0
        // current and 0.6.7 previous, installing 0.8.0 records 0.7.0 as previous, while
        // reinstalling 0.7.0 keeps 0.6.7.
        CurrentInstall next{std::string(version), std::string(kBuiltInVersion)};
        if (present) {
          // Reinstalling the running version must not make it its own way back.
          next.previousVersion = present->currentVersion == version ? present->previousVersion
                                                                    : present->currentVersion;
        }
        return next;
      });
  if (!written) {
    (void)rename_path(target, new_dir);
    // Comes after the new folder has gone back to staging, since the old one can return only to a
    // free name.
    restore_old();
    return written;
  }
  if (had_old) {
    // The new version is in place and recorded; an old copy that cannot be removed now is removed
    // by the next run of this version.
    std::error_code ec;
    fs::remove_all(aside, ec);
  }
  return {};
}

// Reports phases but not the end of the run: a background run has its outcome recorded by
// update_install_thread, while a foreground caller gets it only as the return value.
Result<StagedUpdate> run_update_install(const UpdaterContext& app) {
  set_install_phase(app, kPhaseRelease);
  auto config = load_update_config(app);
  if (!config) return common::fail(config.error());
  if (auto s = validate_release_api_url(app, config->releaseApiUrl); !s) return common::fail(s.error());
  auto release = fetch_latest_release(*config);
  if (!release) return common::fail(release.error());
  // No older stable release is looked for; with stableOnly set, a draft or prerelease as the
  // latest one ends the run.
  if (config->stableOnly && (release->draft || release->prerelease)) {
    return common::fail(Error::message("latest release is not stable"));
  }
  const GitHubAsset* suite = find_suite_asset(*release);
  if (!suite) return common::fail(Error::message(fmt::format("no suite asset for {}", kSuiteMarker)));
  const std::string version = version_from_tag(release->tag_name);
  // Names from the release become paths: refuse them before anything is written under them.
  if (auto s = check_version_path(version); !s) return common::fail(s.error());
  if (auto s = check_asset_file_name(suite->name); !s) return common::fail(s.error());

  set_install_phase(app, kPhaseManifest, version);
  auto root = resolve_install_root(app);
  if (!root) return common::fail(root.error());
  // The folder is named after the version and stays after the run, so a later attempt at the same
  // version finds its leftovers. deploy_version needs this to recover a `replaced` folder.
  const fs::path staging = *root / "staging" / fs::path(version);
  if (auto s = create_dirs(staging); !s) return common::fail(s.error());
  // Done before the archive is fetched, so a release that fails its signature costs no large
  // download.
  auto signed_digest = check_release_manifest(app, *config, release->assets, staging, version, suite->name);
  if (!signed_digest) return common::fail(signed_digest.error());

  set_install_phase(app, kPhaseDownload, version);
  const fs::path archive = staging / suite->name;
  if (auto s = download_release_asset(app, *config, suite->id, archive); !s) return common::fail(s.error());
  const GitHubAsset* checksum = find_checksum_asset(release->assets, *suite);
  if (!checksum) return common::fail(Error::message("sha256 asset missing"));
  const fs::path checksum_path = staging / checksum->name;
  if (auto s = download_release_asset(app, *config, checksum->id, checksum_path); !s) return common::fail(s.error());

  set_install_phase(app, kPhaseVerify, version);
  auto word = read_checksum_word(checksum_path);
  if (!word) return common::fail(word.error());
  // One pass over the archive serves both the checksum file and the signed manifest.
  auto digest = common::sha256_file_hex(archive);
  if (!digest) return common::fail(digest.error());
  if (auto s = check_sha256(*digest, *word); !s) return common::fail(s.error());
  // This ties the archive to the release key; the checksum file is downloaded without a signature
  // of its own. The comparison is by text, so both digests must use the same letter case.
  if (*digest != *signed_digest)
    return common::fail(Error::message("archive does not match the signed release manifest"));

  set_install_phase(app, kPhaseUnpack, version);
  const fs::path unpacked = staging / "unpacked";
  // The archive must carry this folder itself: for 0.7.0 it is
  // staging/0.7.0/unpacked/versions/0.7.0 below the install root.
  const fs::path staged_version = unpacked / "versions" / fs::path(version);
  {
    // Files of an earlier attempt must not end up in the new version folder.
    std::error_code ec;
    // Removing a folder that does not exist is no error, so a first attempt passes here as well.
    fs::remove_all(staged_version, ec);
    if (auto s = io_status(ec); !s) return common::fail(s.error());
  }
  if (auto s = create_dirs(unpacked); !s) return common::fail(s.error());
  if (auto s = common::extract_zip_safe(archive, unpacked); !s) return common::fail(s.error());
  if (!common::path_exists(staged_version / "manifest.json"))
    return common::fail(Error::message("staged manifest missing"));
  const fs::path target = version_dir(*root, version);
  if (!target.has_parent_path()) return common::fail(Error::message("invalid versions directory"));
  // A rename creates no parent folders, so versions must exist before the new folder is moved into
  // it.
  if (auto s = create_dirs(target.parent_path()); !s) return common::fail(s.error());

  set_install_phase(app, kPhaseDeploy, version);
  if (auto s = deploy_version(*root, staging, staged_version, version); !s) return common::fail(s.error());
  return StagedUpdate{true, version, common::utf8_lossy(target.string()), true};
}

Result<StagedUpdate> install_update_now(const UpdaterContext& app) {
  if (auto s = app.install_status->begin_foreground(); !s) return common::fail(s.error());
  ForegroundRun guard(*app.install_status);
  return run_update_install(app);
}

}  // namespace pellora::kiosk::updater
