/*
 * Provides the configured vision models: finds the configuration, filters its allowlist, then
 * takes the models one at a time through presence check, address check, download and, for
 * archives, unpacking. A blank or disallowed address only gives a notice and the next model
 * follows, while other errors end the run and leave later models untouched. unpack_model_archive
 * extracts into a staging folder and uses move_tree_into to merge the result into the models
 * folder, where the presence check of a later start looks.
 */
#include "startup/vision_models.h"

#include <algorithm>
#include <iostream>

#include <fmt/format.h>

#include "paths.h"
#include "pellora/common/atomic_file.h"
#include "pellora/common/model_download.h"
#include "pellora/common/utf8.h"
#include "pellora/common/verified_download.h"
#include "pellora/common/vision_model_config.h"
#include "pellora/common/zip_extract.h"

namespace pellora::supervisor {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kFacePackId = "insightface";
constexpr std::string_view kFacePackFolder = "buffalo_m";
constexpr std::string_view kUserAgent = "pellora-supervisor";
constexpr std::string_view kArchiveSuffix = ".zip";
// A model pack is a few hundred megabytes unpacked.
constexpr common::ZipLimits kModelZipLimits{.max_total_bytes = std::uint64_t{2} << 30};

// Moves each model five percent on from the one before, capped at 100: with base 28, index 2 gives
// 28 + 10 = 38, and index 15 gives 103, cut to 100. The bases 28 to 33 make the last step of one
// model equal the first of the next, so the progress does not step back.
std::uint32_t percent(std::uint32_t base, std::size_t index) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(base + 5 * static_cast<std::uint64_t>(index), 100));
}

SupervisorError io_error(const fs::path& path, const std::error_code& ec) {
  return SupervisorError::io(fmt::format("{}: {}", path.string(), ec.message()));
}

// Moves everything below `from` into `to`, folder by folder; files replace what stands at their
// name (a link included, which is replaced and not followed).
Status move_tree_into(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  // A failure to open or advance the iterator ends the loop with ec set, and the check after the
  // loop reports it against `from`.
  for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path dest = to / it->path().filename();
    // The status is that of the link itself, so a link to a folder does not count as a folder here
    // and is never merged into.
    const fs::file_status existing = fs::symlink_status(dest, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) return fail(io_error(dest, ec));
    // A name not yet taken is a normal case, so its error is dropped and the move goes on.
    ec.clear();
    const fs::file_status source = it->symlink_status(ec);
    if (ec) return fail(io_error(it->path(), ec));
    const bool is_folder = fs::is_directory(source);
    if (is_folder && fs::is_directory(existing)) {
      if (auto s = move_tree_into(it->path(), dest); !s) return s;
      continue;
    }
    if (is_folder && fs::exists(existing))
      return fail(io_error(dest, std::make_error_code(std::errc::not_a_directory)));
    if (!is_folder && fs::is_directory(existing)) {
      return fail(io_error(dest, std::make_error_code(std::errc::is_a_directory)));
    }
    // The staging folder lies inside the models folder, so this is normally a rename within one
    // file system, with no copying.
    fs::rename(it->path(), dest, ec);
    if (ec) return fail(io_error(dest, ec));
  }
  if (ec) return fail(io_error(from, ec));
  return {};
}

}  // namespace

Status unpack_model_archive(const fs::path& archive, const fs::path& models_dir) {
  const fs::path staging = models_dir / ("." + archive.filename().string() + ".unpacking");
  std::error_code ec;
  // An earlier run that was cut off may have left this folder, and its remains must not mix with
  // the new unpacking. For pack.zip the folder is .pack.zip.unpacking.
  fs::remove_all(staging, ec);
  if (ec) return fail(io_error(staging, ec));
  Status result = common::extract_zip_safe(archive, staging, kModelZipLimits);
  if (result) result = move_tree_into(staging, models_dir);
  fs::remove_all(staging, ec);
  // A failed clean-up is reported only when the unpacking itself succeeded, so that it does not
  // hide the first error.
  if (result && ec) return fail(io_error(staging, ec));
  return result;
}

Status provision_vision_models(const SupervisorPaths& paths, const ProgressSender& progress) {
  return provision_vision_models(paths, progress, std::cerr);
}

Status provision_vision_models(const SupervisorPaths& paths, const ProgressSender& progress, std::ostream& notices) {
  fs::path config_path = paths.data_dir / "config" / "vision-models.json";
  if (!common::path_exists(config_path)) {
    config_path = install_root_from_runtime_dir(paths.runtime_dir) / "defaults" / "vision-models.json";
    if (!common::path_exists(config_path)) return {};
  }
  auto text = common::read_file_utf8(config_path);
  if (!text) return fail(text.error());
  auto config = common::parse_vision_model_config(*text, common::kSupervisorVisionModelReading);
  if (!config) return fail(config.error());
  if (config->models.empty()) return {};
  // An entry that is blank after trimming allows nothing.
  std::vector<std::string> allowlist;
  for (const auto& entry : config->allowlist) {
    if (!common::is_blank(entry)) allowlist.push_back(entry);
  }
  auto allowed = [&allowlist](std::string_view url) {
    return common::url_is_allowlisted(url, allowlist, common::EmptyAllowlistEntry::Ignored);
  };

  bootstrap_progress(progress, "Vision-Modellordner wird angelegt", 26);
  const fs::path models_dir = paths.data_dir / "vision" / "models";
  std::error_code ec;
  fs::create_directories(models_dir, ec);
  if (ec) return fail(io_error(models_dir, ec));

  for (std::size_t i = 0; i < config->models.size(); ++i) {
    const common::VisionModel& model = config->models[i];
    bootstrap_progress_owned(progress, fmt::format("Vision-Modell {} wird geprueft", model.id), percent(28, i));
    // The file name becomes a path in the models folder: it must not name another folder.
    if (!common::is_plain_file_name(model.file_name)) {
      return fail(SupervisorError::message(
          fmt::format("vision model {} fileName must be a plain file name: {}", model.id, model.file_name)));
    }
    // The face pack counts as present by its unpacked folder, other models by the file named in
    // the configuration. Only existence is tested, so a changed url or sha256 does not replace a
    // model already there.
    const fs::path presence = model.id == kFacePackId ? models_dir / kFacePackFolder : models_dir / model.file_name;
    if (common::path_exists(presence)) {
      bootstrap_progress_owned(progress, fmt::format("Vision-Modell {} ist vorhanden", model.id), percent(29, i));
      continue;
    }
    // Tested after presence, so a model put there by hand needs no address.
    if (common::is_blank(model.url)) {
      notices << fmt::format("vision model {} has no URL configured\n", model.id) << std::flush;
      continue;
    }
    if (!allowed(model.url)) {
      notices << fmt::format("vision model {} URL is not allowlisted\n", model.id) << std::flush;
      continue;
    }
    bootstrap_progress_owned(progress, fmt::format("Vision-Modell {} wird heruntergeladen", model.id), percent(30, i));
    // The callbacks set below hold references to locals of this iteration, so they must not be
    // kept beyond it.
    common::VerifiedDownload download;
    download.url = model.url;
    download.target = models_dir / model.file_name;
    download.sha256 = model.sha256;
    download.http.user_agent = std::string(kUserAgent);
    // Every redirect hop must stay inside the allowlist too.
    download.http.check_redirect = [&allowed](std::string_view hop) -> Status {
      if (allowed(hop)) return {};
      return fail(SupervisorError::message(fmt::format("redirect to {} is not allowlisted", hop)));
    };
    download.mismatch_text = common::MismatchText::Detailed;
    download.reported_path = fs::absolute(download.target, ec);
    if (ec) download.reported_path = download.target;
    download.before_verify = [&] {
      bootstrap_progress_owned(progress, fmt::format("Vision-Modell {} wird verifiziert", model.id), percent(31, i));
    };
    if (auto s = common::download_verified(download); !s) return fail(s.error());
    // The suffix is compared with case: pack.zip is unpacked, pack.ZIP stays as downloaded.
    if (model.file_name.ends_with(kArchiveSuffix)) {
      bootstrap_progress_owned(progress, fmt::format("Vision-Modell {} wird entpackt", model.id), percent(32, i));
      if (auto s = unpack_model_archive(download.target, models_dir); !s) return fail(s.error());
    }
    bootstrap_progress_owned(progress, fmt::format("Vision-Modell {} ist bereit", model.id), percent(33, i));
  }
  return {};
}

}  // namespace pellora::supervisor
