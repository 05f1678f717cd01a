// The overlay itself: runs in the detached helper after the supervisor has gone.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "pellora/common/atomic_file.h"
#include "pellora/common/json_strict.h"
#include "pellora/common/unique_fd.h"
#include "pellora/common/utf8.h"
#include "pellora/common/zip_extract.h"
#include "requests/overlay_journal.h"
#include "requests/overlay_run.h"
#include "requests/request_files.h"
#include "runtime_state.h"

namespace pellora::supervisor {
namespace fs = std::filesystem;
using common::Json;
using common::OrderedJson;

namespace {

// An installation's programs and shipped files: nobody signed the archive, so it gets no more room
// than a whole installation needs.
constexpr common::ZipLimits kOverlayZipLimits{.max_total_bytes = std::uint64_t{2} << 30};

// Waits until the process has ended, at most `limit`. A process that does not exist counts as ended.
void wait_for_process(std::uint32_t pid, std::chrono::milliseconds limit) {
  common::UniqueFd fd(static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0)));
  if (!fd) return;
  pollfd p{fd.get(), POLLIN, 0};
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r > 0 || (r < 0 && errno != EINTR)) return;
  }
}

// How the overlay's original tool judged a value: null, false, 0, "" and an empty list are false; a
// one-element list is judged by its element; anything else is true.
bool truthy(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return false;
    case Json::value_t::boolean: return v.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return v.get<double>() != 0.0;
    case Json::value_t::string: return !v.get<std::string>().empty();
    case Json::value_t::array: return v.size() > 1 || (v.size() == 1 && truthy(v[0]));
    default: return true;
  }
}

SupervisorError io_at(const fs::path& shown, int err) { return overlay_io_error(shown, err); }

Status sync_folder(const fs::path& dir) {
  common::UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd || ::fsync(fd.get()) != 0) return fail(io_at(dir, errno));
  return {};
}

// Copies the shipped update.json into data/config when that has none and the shipped file names a
// release source, a token or a key. A shipped file that is not JSON fails the overlay.
Status seed_update_config(const fs::path& root, OverlayJournal& journal) {
  fs::path local = root / "data" / "config" / "update.json";
  fs::path shipped = root / "defaults" / "update.json";
  if (common::path_exists(local) || !common::path_exists(shipped)) return {};
  auto bytes = common::read_file(shipped);
  if (!bytes) return fail(bytes.error());
  // The original tool read past a byte-order mark, as the lenient reader does.
  auto parsed = common::parse_json_lenient(*bytes);
  if (!parsed) return fail(SupervisorError::json(fmt::format("{} is not valid JSON", shipped.string())));
  const Json& value = *parsed;
  bool wanted = false;
  if (value.is_object()) {
    for (const char* key : {"releaseApiUrl", "githubToken", "publicKeyBase64"}) {
      auto it = value.find(key);
      if (it != value.end() && truthy(*it)) wanted = true;
    }
  }
  if (!wanted) return {};
  // What is made here is recorded before it is made, so that a failed overlay can take it back.
  for (const fs::path& folder : {fs::path("data"), fs::path("data") / "config"}) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(root / folder, ec))) continue;
    if (auto s = journal.made_folder(folder); !s) return s;
    if (::mkdir((root / folder).c_str(), 0777) != 0) return fail(io_at(root / folder, errno));
    if (auto s = sync_folder((root / folder).parent_path()); !s) return s;
  }
  const fs::path relative = fs::path("data") / "config" / "update.json";
  if (auto s = journal.will_write(-1, {{"update.json", relative, false}}); !s) return s;
  if (auto s = common::write_file_atomic(local, *bytes, local.string() + kOverlayTempSuffix); !s) return s;
  ::chmod(local.c_str(), 0600);  // it may hold a token
  return {};
}

SupervisorError link_refused(const fs::path& shown) {
  return SupervisorError::message(
      fmt::format("{}: is a symbolic link; the update does not write through links", shown.string()));
}

// Opens the folder `name` in `parent`, creating it when missing (recorded in the journal first). A
// link there is refused, never followed.
Result<common::UniqueFd> open_target_folder(int parent, const std::string& name, const fs::path& relative,
                                            const fs::path& shown, OverlayJournal& journal) {
  struct stat st {};
  if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return fail(io_at(shown, errno));
    if (auto s = journal.made_folder(relative); !s) return fail(s.error());
    if (::mkdirat(parent, name.c_str(), 0755) != 0) return fail(io_at(shown, errno));
  }
  common::UniqueFd fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd) return fd;
  const int err = errno;
  if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
    return fail(link_refused(shown));
  }
  return fail(io_at(shown, err));
}

// A new file named `name` in `dir`, never an existing one and never through a link. A leftover of an
// earlier try (or anything planted there) is removed first.
Result<common::UniqueFd> create_exclusive(int dir, const std::string& name, const fs::path& shown) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    common::UniqueFd fd(::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd) return fd;
    if (errno != EEXIST || attempt > 0) break;
    if (::unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) return fail(io_at(shown, errno));
  }
  return fail(io_at(shown, errno));
}

// Copies one file so that the target is replaced in one step: a running program is never half-written.
// The new content goes to a fresh temporary file beside the target, which is then renamed over the
// target's name (a link standing there is replaced, not followed).
Status copy_file_atomically(int from_dir, int to_dir, const std::string& name, const fs::path& shown) {
  common::UniqueFd from(::openat(from_dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!from) return fail(io_at(shown, errno));
  struct stat st {};
  if (::fstat(from.get(), &st) != 0) return fail(io_at(shown, errno));
  const std::string tmp_name = name + kOverlayTempSuffix;
  const fs::path tmp_shown = shown.string() + kOverlayTempSuffix;
  auto tmp = create_exclusive(to_dir, tmp_name, tmp_shown);
  if (!tmp) return fail(tmp.error());
  auto discard = [&] { ::unlinkat(to_dir, tmp_name.c_str(), 0); };
  if (auto s = common::copy_all(from.get(), tmp->get(), tmp_shown); !s) {
    discard();
    return s;
  }
  // A file that replaces a program stays runnable even when the archive kept no permissions.
  mode_t mode = st.st_mode & 07777;
  struct stat old_st {};
  if (::fstatat(to_dir, name.c_str(), &old_st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old_st.st_mode)) {
    mode |= old_st.st_mode & 0111;
  }
  if (::fchmod(tmp->get(), mode) != 0 || ::fsync(tmp->get()) != 0) {
    const int err = errno;
    discard();
    return fail(io_at(tmp_shown, err));
  }
  tmp->reset();
  if (::renameat(to_dir, tmp_name.c_str(), to_dir, name.c_str()) != 0) {
    const int err = errno;
    discard();
    return fail(io_at(shown, err));
  }
  return {};
}

// The entries of the folder `from`, without "." and "..". `skip` names entries (compared in ASCII
// lower case) that are left out.
Result<std::vector<std::string>> list_names(int from, const fs::path& shown, const std::vector<std::string>& skip) {
  common::UniqueFd listing(::fcntl(from, F_DUPFD_CLOEXEC, 0));
  if (!listing) return fail(io_at(shown, errno));
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listing.get()), ::closedir);
  if (!dir) return fail(io_at(shown, errno));
  (void)listing.release();  // the DIR owns it now
  ::rewinddir(dir.get());   // the copy shares its position with `from`, which may have been read before
  std::vector<std::string> names;
  errno = 0;
  while (dirent* e = ::readdir(dir.get())) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (std::find(skip.begin(), skip.end(), common::ascii_lower(name)) != skip.end()) continue;
    names.push_back(std::move(name));
  }
  if (errno != 0) return fail(io_at(shown, errno));
  return names;
}

// Checks, before anything is written, that the folder `from` can be merged into the folder `to`: every
// folder of the update meets a real folder (or nothing) in the installation, never a link or a file,
// and every file meets no folder. A refused update thus changes nothing.
Status check_tree(int from, int to, const fs::path& shown, const std::vector<std::string>& skip = {}) {
  auto names = list_names(from, shown, skip);
  if (!names) return fail(names.error());
  for (const std::string& name : *names) {
    const fs::path entry_shown = shown / name;
    struct stat st {};
    if (::fstatat(from, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return fail(io_at(entry_shown, errno));
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
    struct stat target {};
    if (::fstatat(to, name.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // made new: nothing there to be in the way
      return fail(io_at(entry_shown, errno));
    }
    if (S_ISREG(st.st_mode)) {
      if (S_ISDIR(target.st_mode)) {
        return fail(SupervisorError::message(
            fmt::format("{}: is a folder; the update has a file of that name", entry_shown.string())));
      }
      continue;
    }
    if (S_ISLNK(target.st_mode)) return fail(link_refused(entry_shown));
    if (!S_ISDIR(target.st_mode)) {
      return fail(SupervisorError::message(
          fmt::format("{}: is not a folder; the update has a folder of that name", entry_shown.string())));
    }
    common::UniqueFd sub_from(::openat(from, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!sub_from) return fail(io_at(entry_shown, errno));
    common::UniqueFd sub_to(::openat(to, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!sub_to) return fail(io_at(entry_shown, errno));
    if (auto s = check_tree(sub_from.get(), sub_to.get(), entry_shown); !s) return s;
  }
  return {};
}

// What a merge needs besides its two folders: where it writes, what it has changed, and the test seam.
struct MergeRun {
  const fs::path& root;
  OverlayJournal& journal;
  const OverlayFileStep& before_file;
};

// Merges the folder `from` into the folder `relative` of the installation (open as `to`): files
// replace files of the same name, folders are merged, nothing is removed. The folder's files are
// recorded in the journal (and every file they replace kept) before the first of them is written, and
// every folder before it is made. Links on either side are never followed: one in the update is
// skipped (extraction never makes them), one in the installation on the way to a file fails the
// overlay (and check_tree finds it before anything is written). `skip` names top-level entries
// (compared in ASCII lower case) that are left alone. Everything written into the folder is durable
// when it returns.
Status merge_tree(int from, int to, const fs::path& relative, MergeRun& run,
                  const std::vector<std::string>& skip = {}) {
  auto names = list_names(from, run.root / relative, skip);
  if (!names) return fail(names.error());
  std::vector<OverlayPlannedFile> files;
  std::vector<std::string> folders;
  for (const std::string& name : *names) {
    const fs::path entry = relative / name;
    struct stat st {};
    if (::fstatat(from, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return fail(io_at(run.root / entry, errno));
    if (S_ISDIR(st.st_mode)) {
      folders.push_back(name);
    } else if (S_ISREG(st.st_mode)) {
      struct stat old {};
      bool replaces = ::fstatat(to, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
      if (!replaces && errno != ENOENT) return fail(io_at(run.root / entry, errno));
      files.push_back({name, entry, replaces});
    }
  }
  if (auto s = run.journal.will_write(to, files); !s) return s;
  for (const OverlayPlannedFile& file : files) {
    if (run.before_file) {
      if (auto s = run.before_file(file.relative); !s) return s;
    }
    if (auto s = copy_file_atomically(from, to, file.name, run.root / file.relative); !s) return s;
  }
  for (const std::string& name : folders) {
    const fs::path entry = relative / name;
    const fs::path entry_shown = run.root / entry;
    common::UniqueFd sub_from(::openat(from, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!sub_from) return fail(io_at(entry_shown, errno));
    auto sub_to = open_target_folder(to, name, entry, entry_shown, run.journal);
    if (!sub_to) return fail(sub_to.error());
    if (auto s = merge_tree(sub_from.get(), sub_to->get(), entry, run); !s) return s;
  }
  if (::fsync(to) != 0) return fail(io_at(run.root / relative, errno));
  return {};
}

std::string overlay_time_now() {
  // ISO 8601 in UTC with seven fraction digits and "Z".
  using namespace std::chrono;
  auto now = time_point_cast<nanoseconds>(system_clock::now());
  auto secs = floor<seconds>(now);
  long long ticks = (now - secs).count() / 100;
  std::time_t t = system_clock::to_time_t(secs);
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:07}Z", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_hour, tm.tm_min, tm.tm_sec, ticks);
}

Status write_record(const fs::path& file, const OrderedJson& record) {
  return common::write_json_atomic(file, record, true);
}

// What the result files say of an overlay: its target and archive.
struct OverlayNames {
  std::string target_version;
  std::string archive_path;
};

// `installed`: the version the installation holds now.
OrderedJson status_record(const OverlayNames& names, const std::optional<std::string>& error,
                          const std::string& installed) {
  bool failed = error.has_value();
  return {
      {"configured", true},
      {"currentVersion", installed},
      {"latestVersion", names.target_version},
      {"updateAvailable", failed},
      {"phase", failed ? "failed" : "idle"},
      {"phaseText", failed ? "Update konnte nicht angewendet werden" : "Bereit"},
      {"targetVersion", failed ? Json(names.target_version) : Json(nullptr)},
      {"error", failed ? Json(*error) : Json(nullptr)},
      {"restartRequired", false},
      {"archivePath", failed ? Json(names.archive_path) : Json(nullptr)},
  };
}

// Writes last-update.json and the successful update-status.json.
Status record_success(const fs::path& runtime_dir, const OverlayNames& names) {
  OrderedJson last = {
      {"targetVersion", names.target_version}, {"appliedAt", overlay_time_now()}, {"archivePath", names.archive_path}};
  if (auto s = write_record(runtime_dir / "last-update.json", last); !s) return s;
  return write_record(runtime_dir / "update-status.json", status_record(names, std::nullopt, names.target_version));
}

// Writes both failure files and, with `request`, moves the request to its failed name, so that a later
// start of the supervisor does not run the same failing overlay again.
void record_failure(const fs::path& runtime_dir, const std::optional<fs::path>& request, const OverlayNames& names,
                    const std::string& message, const std::string& installed) {
  OrderedJson failure = {{"targetVersion", names.target_version}, {"failedAt", overlay_time_now()}, {"error", message}};
  (void)write_record(runtime_dir / "apply-update.failed.json", failure);
  (void)write_record(runtime_dir / "update-status.json", status_record(names, message, installed));
  if (request && request_present(*request)) move_to_failed(*request);
}

// The version the installation holds before the overlay: the one the last successful overlay put in
// place, else the one this program belongs to.
std::string installed_version(const fs::path& runtime_dir) {
  if (auto bytes = common::read_file(runtime_dir / "last-update.json")) {
    auto parsed = common::parse_json_lenient(*bytes);
    if (parsed && parsed->is_object()) {
      auto it = parsed->find("targetVersion");
      if (it != parsed->end() && it->is_string() && !it->get_ref<const std::string&>().empty()) {
        return it->get<std::string>();
      }
    }
  }
  return std::string(kSupervisorVersion);
}

// Seeds update.json, unpacks the archive and merges it into the installation, recording each change.
Status copy_into_installation(const OverlayJob& job, int root_fd, OverlayJournal& journal,
                              const OverlayFileStep& before_file) {
  if (auto s = seed_update_config(job.install_root, journal); !s) return s;

  fs::path staging = job.runtime_dir / ("apply-update-" + job.target_version);
  std::error_code ec;
  fs::remove_all(staging, ec);
  if (ec) return fail(SupervisorError::io(fmt::format("{}: {}", staging.string(), ec.message())));
  fs::create_directories(staging, ec);
  if (ec) return fail(SupervisorError::io(fmt::format("{}: {}", staging.string(), ec.message())));
  if (auto s = common::extract_zip_safe(job.archive_path, staging, kOverlayZipLimits); !s) return s;

  common::UniqueFd staging_fd(::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!staging_fd) return fail(io_at(staging, errno));
  const std::vector<std::string> kept = {"data", "runtime", "logs"};
  if (auto s = check_tree(staging_fd.get(), root_fd, job.install_root, kept); !s) return s;
  MergeRun run{job.install_root, journal, before_file};
  return merge_tree(staging_fd.get(), root_fd, {}, run, kept);
}

// How the overlay left the installation.
enum class Installed { Old, New, Broken };

// Brings the installation to the archive's content (New: the journal, returned, records that and is
// still to be finished), or, when that fails, back to what it was (Old unless that fails too: Broken,
// and the journal stays for the next start).
Status update_installation(const OverlayJob& job, const OverlayHooks& hooks, const std::string& old_version,
                           Installed& installed, std::optional<OverlayJournal>& done) {
  installed = Installed::Old;
  common::UniqueFd root_fd(::open(job.install_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root_fd) return fail(io_at(job.install_root, errno));
  auto journal = OverlayJournal::begin(root_fd.get(), job.install_root, job.runtime_dir / kOverlayBackupFolderName,
                                       {job.target_version, job.archive_path.string(), old_version}, hooks.link);
  if (!journal) return fail(journal.error());
  auto copied = copy_into_installation(job, root_fd.get(), *journal, hooks.before_file);
  if (copied) copied = journal->mark_copied();
  if (copied) {
    if (hooks.after_copy) hooks.after_copy();
    installed = Installed::New;
    done = std::move(*journal);
    return copied;
  }
  if (auto undone = journal->undo(); !undone) {
    installed = Installed::Broken;
    return fail(SupervisorError::message(
        fmt::format("{}; the installation could not be put back as it was ({}); the files it replaced are in {}",
                    copied.error().text, undone.error().text, journal->backup_dir().string())));
  }
  (void)journal->finish();  // a journal left behind is only put back again, which changes nothing
  return copied;
}

}  // namespace

Result<OverlayRecovery> recover_unfinished_overlay(const fs::path& install_root, const fs::path& runtime_dir,
                                                   const std::optional<fs::path>& request) {
  const fs::path backup_dir = runtime_dir / kOverlayBackupFolderName;
  auto opened = OverlayJournal::resume(install_root, backup_dir);
  if (!opened) return fail(opened.error());
  if (!*opened) return OverlayRecovery::None;
  OverlayJournal& journal = **opened;
  const OverlayNames names{journal.header().target_version, journal.header().archive_path};
  if (journal.copied()) {
    // Every file was in place; only the records and the clearing up were left to do.
    if (auto s = record_success(runtime_dir, names); !s) return fail(s.error());
    if (request) {
      std::error_code ec;
      fs::remove(*request, ec);
    }
    if (auto s = journal.finish(); !s) return fail(s.error());
    return OverlayRecovery::CarriedThrough;
  }
  if (auto undone = journal.undo(); !undone) {
    std::string message = fmt::format(
        "the update was interrupted before it had ended, and the installation could not be put back as it was "
        "({}); the files it replaced are in {}",
        undone.error().text, backup_dir.string());
    record_failure(runtime_dir, request, names, message, journal.header().installed_version);
    return fail(SupervisorError::message(std::move(message)));
  }
  record_failure(runtime_dir, request, names, kOverlayInterruptedError, journal.header().installed_version);
  if (auto s = journal.finish(); !s) return fail(s.error());
  return OverlayRecovery::PutBack;
}

Status run_overlay(const OverlayJob& job, const Launcher& launch, std::chrono::milliseconds settle,
                   const OverlayHooks& hooks) {
  if (job.supervisor_pid > 0) wait_for_process(job.supervisor_pid, std::chrono::seconds(30));
  std::this_thread::sleep_for(settle);
  const OverlayNames names{job.target_version, job.archive_path.string()};
  const std::optional<fs::path> request = job.request_path;

  // An earlier overlay that has not ended is put back (or completed) before this one touches
  // anything; the request in place is this overlay's own. An installation that cannot be put back is
  // not started.
  if (auto earlier = recover_unfinished_overlay(job.install_root, job.runtime_dir, std::nullopt); !earlier) {
    record_failure(job.runtime_dir, request, names, earlier.error().text, installed_version(job.runtime_dir));
    return fail(earlier.error());
  }
  const std::string old_version = installed_version(job.runtime_dir);

  Installed installed = Installed::Old;
  std::optional<OverlayJournal> journal;
  auto result = update_installation(job, hooks, old_version, installed, journal);
  if (result) {
    result = record_success(job.runtime_dir, names);
    if (result) {
      std::error_code ec;
      fs::remove(job.request_path, ec);
    }
    // The files are all in place whatever happens to the records: there is nothing left to put back.
    (void)journal->finish();
    if (result) {
      result = launch(job.launcher_path, job.install_root);
      // The update is in place; only its start failed, and the request is gone: nothing to start again.
      if (!result) record_failure(job.runtime_dir, request, names, result.error().text, job.target_version);
      return result;
    }
  }
  record_failure(job.runtime_dir, request, names, result.error().text,
                 installed == Installed::New ? job.target_version : old_version);
  // A half-written installation is not started; nor is one whose request could not be moved aside,
  // since the supervisor would run the same overlay again at once.
  if (installed == Installed::Broken || request_present(job.request_path)) return result;
  if (auto started = launch(job.launcher_path, job.install_root); !started) {
    return fail(SupervisorError::message(
        fmt::format("{}; starting the supervisor again failed: {}", result.error().text, started.error().text)));
  }
  return result;
}

}  // namespace pellora::supervisor
