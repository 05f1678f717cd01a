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
  // What is made here is recorded, so that a failed overlay can take it back.
  for (const fs::path& folder : {fs::path("data"), fs::path("data") / "config"}) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(root / folder, ec))) continue;
    if (::mkdir((root / folder).c_str(), 0777) != 0) return fail(io_at(root / folder, errno));
    journal.made_folder(folder);
  }
  journal.made_file(fs::path("data") / "config" / "update.json");
  if (auto s = common::write_file_atomic(local, *bytes); !s) return s;
  ::chmod(local.c_str(), 0600);  // it may hold a token
  return {};
}

SupervisorError link_refused(const fs::path& shown) {
  return SupervisorError::message(
      fmt::format("{}: is a symbolic link; the update does not write through links", shown.string()));
}

// Opens the folder `name` in `parent`, creating it when missing (`created` tells). A link there is
// refused, never followed.
Result<common::UniqueFd> open_target_folder(int parent, const std::string& name, const fs::path& shown, bool& created) {
  created = ::mkdirat(parent, name.c_str(), 0755) == 0;
  if (!created && errno != EEXIST) return fail(io_at(shown, errno));
  common::UniqueFd fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd) return fd;
  const int err = errno;
  struct stat st {};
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

Status copy_bytes(int from, int to, const fs::path& shown) {
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(from, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(io_at(shown, errno));
    }
    if (n == 0) return {};
    for (ssize_t off = 0; off < n;) {
      ssize_t w = ::write(to, buf + off, static_cast<std::size_t>(n - off));
      if (w < 0) {
        if (errno == EINTR) continue;
        return fail(io_at(shown, errno));
      }
      off += w;
    }
  }
}

// Copies one file so that the target is replaced in one step: a running program is never half-written.
// The new content goes to a fresh temporary file beside the target, which is then renamed over the
// target's name (a link standing there is replaced, not followed).
Status copy_file_atomically(int from_dir, int to_dir, const std::string& name, const fs::path& shown) {
  common::UniqueFd from(::openat(from_dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!from) return fail(io_at(shown, errno));
  struct stat st {};
  if (::fstat(from.get(), &st) != 0) return fail(io_at(shown, errno));
  const std::string tmp_name = name + ".overlay-tmp";
  const fs::path tmp_shown = shown.string() + ".overlay-tmp";
  auto tmp = create_exclusive(to_dir, tmp_name, tmp_shown);
  if (!tmp) return fail(tmp.error());
  auto discard = [&] { ::unlinkat(to_dir, tmp_name.c_str(), 0); };
  if (auto s = copy_bytes(from.get(), tmp->get(), tmp_shown); !s) {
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
// replace files of the same name, folders are merged, nothing is removed. Every replaced file is kept
// and every made file and folder recorded in the journal before it is written. Links on either side
// are never followed: one in the update is skipped (extraction never makes them), one in the
// installation on the way to a file fails the overlay (and check_tree finds it before anything is
// written). `skip` names top-level entries (compared in ASCII lower case) that are left alone.
Status merge_tree(int from, int to, const fs::path& relative, MergeRun& run,
                  const std::vector<std::string>& skip = {}) {
  auto names = list_names(from, run.root / relative, skip);
  if (!names) return fail(names.error());
  for (const std::string& name : *names) {
    const fs::path entry = relative / name;
    const fs::path entry_shown = run.root / entry;
    struct stat st {};
    if (::fstatat(from, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return fail(io_at(entry_shown, errno));
    if (S_ISDIR(st.st_mode)) {
      common::UniqueFd sub_from(::openat(from, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!sub_from) return fail(io_at(entry_shown, errno));
      bool created = false;
      auto sub_to = open_target_folder(to, name, entry_shown, created);
      if (created) run.journal.made_folder(entry);
      if (!sub_to) return fail(sub_to.error());
      if (auto s = merge_tree(sub_from.get(), sub_to->get(), entry, run); !s) return s;
    } else if (S_ISREG(st.st_mode)) {
      struct stat old {};
      if (::fstatat(to, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (auto s = run.journal.keep(to, name, entry); !s) return s;
      } else if (errno == ENOENT) {
        run.journal.made_file(entry);
      } else {
        return fail(io_at(entry_shown, errno));
      }
      if (run.before_file) {
        if (auto s = run.before_file(entry); !s) return s;
      }
      if (auto s = copy_file_atomically(from, to, name, entry_shown); !s) return s;
    }
  }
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

// `installed`: the version the installation holds now.
OrderedJson status_record(const OverlayJob& job, const std::optional<std::string>& error,
                          const std::string& installed) {
  bool failed = error.has_value();
  return {
      {"configured", true},
      {"currentVersion", installed},
      {"latestVersion", job.target_version},
      {"updateAvailable", failed},
      {"phase", failed ? "failed" : "idle"},
      {"phaseText", failed ? "Update konnte nicht angewendet werden" : "Bereit"},
      {"targetVersion", failed ? Json(job.target_version) : Json(nullptr)},
      {"error", failed ? Json(*error) : Json(nullptr)},
      {"restartRequired", false},
      {"archivePath", failed ? Json(job.archive_path.string()) : Json(nullptr)},
  };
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

// How a failed overlay left the installation.
enum class Installed { Old, New, Broken };

// Brings the installation to the archive's content, or, when that fails, back to what it was (Old
// unless that fails too: Broken).
Status update_installation(const OverlayJob& job, const OverlayFileStep& before_file, Installed& installed) {
  installed = Installed::Old;
  common::UniqueFd root_fd(::open(job.install_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root_fd) return fail(io_at(job.install_root, errno));
  OverlayJournal journal(root_fd.get(), job.install_root, job.runtime_dir / kOverlayBackupFolderName);
  auto copied = copy_into_installation(job, root_fd.get(), journal, before_file);
  if (copied) {
    journal.discard();
    installed = Installed::New;
    return copied;
  }
  if (auto undone = journal.undo(); !undone) {
    installed = Installed::Broken;
    return fail(SupervisorError::message(
        fmt::format("{}; the installation could not be put back as it was ({}); the files it replaced are in {}",
                    copied.error().text, undone.error().text, journal.backup_dir().string())));
  }
  return copied;
}

// Writes both failure files and moves the request to its failed name, so that a later start of the
// supervisor does not run the same failing overlay again.
void record_failure(const OverlayJob& job, const std::string& message, const std::string& installed) {
  OrderedJson failure = {{"targetVersion", job.target_version}, {"failedAt", overlay_time_now()}, {"error", message}};
  (void)write_record(job.runtime_dir / "apply-update.failed.json", failure);
  (void)write_record(job.runtime_dir / "update-status.json", status_record(job, message, installed));
  if (request_present(job.request_path)) move_to_failed(job.request_path);
}

}  // namespace

Status run_overlay(const OverlayJob& job, const Launcher& launch, std::chrono::milliseconds settle,
                   const OverlayFileStep& before_file) {
  if (job.supervisor_pid > 0) wait_for_process(job.supervisor_pid, std::chrono::seconds(30));
  std::this_thread::sleep_for(settle);
  const std::string old_version = installed_version(job.runtime_dir);

  Installed installed = Installed::Old;
  auto result = update_installation(job, before_file, installed);
  if (result) {
    OrderedJson last = {{"targetVersion", job.target_version},
                        {"appliedAt", overlay_time_now()},
                        {"archivePath", job.archive_path.string()}};
    result = write_record(job.runtime_dir / "last-update.json", last);
    if (result) {
      result = write_record(job.runtime_dir / "update-status.json",
                            status_record(job, std::nullopt, job.target_version));
    }
    if (result) {
      std::error_code ec;
      fs::remove(job.request_path, ec);
      result = launch(job.launcher_path, job.install_root);
      // The update is in place; only its start failed, and the request is gone: nothing to start again.
      if (!result) record_failure(job, result.error().text, job.target_version);
      return result;
    }
  }
  record_failure(job, result.error().text, installed == Installed::New ? job.target_version : old_version);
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
