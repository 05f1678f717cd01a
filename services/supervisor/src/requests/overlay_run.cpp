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
#include "requests/overlay_run.h"
#include "requests/request_files.h"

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

// Copies the shipped update.json into data/config when that has none and the shipped file names a
// release source, a token or a key. A shipped file that is not JSON fails the overlay.
Status seed_update_config(const fs::path& root) {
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
  std::error_code ec;
  fs::create_directories(local.parent_path(), ec);
  if (ec) return fail(SupervisorError::from_error_code(ec));
  if (auto s = common::write_file_atomic(local, *bytes); !s) return s;
  ::chmod(local.c_str(), 0600);  // it may hold a token
  return {};
}

SupervisorError io_at(const fs::path& shown, int err) {
  return SupervisorError::io(fmt::format("{}: {}", shown.string(), SupervisorError::from_errno(err).text));
}

SupervisorError link_refused(const fs::path& shown) {
  return SupervisorError::message(
      fmt::format("{}: is a symbolic link; the update does not write through links", shown.string()));
}

// Opens the folder `name` in `parent`, creating it when missing. A link there is refused, never followed.
Result<common::UniqueFd> open_target_folder(int parent, const std::string& name, const fs::path& shown) {
  if (::mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) return fail(io_at(shown, errno));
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

// Merges the folder `from` into the folder `to`: files replace files of the same name, folders are
// merged, nothing is removed. Links on either side are never followed: one in the update is skipped
// (extraction never makes them), one in the installation on the way to a file fails the overlay (and
// check_tree finds it before anything is written).
// `skip` names top-level entries (compared in ASCII lower case) that are left alone.
Status merge_tree(int from, int to, const fs::path& shown, const std::vector<std::string>& skip = {}) {
  auto names = list_names(from, shown, skip);
  if (!names) return fail(names.error());
  for (const std::string& name : *names) {
    const fs::path entry_shown = shown / name;
    struct stat st {};
    if (::fstatat(from, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return fail(io_at(entry_shown, errno));
    if (S_ISDIR(st.st_mode)) {
      common::UniqueFd sub_from(::openat(from, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!sub_from) return fail(io_at(entry_shown, errno));
      auto sub_to = open_target_folder(to, name, entry_shown);
      if (!sub_to) return fail(sub_to.error());
      if (auto s = merge_tree(sub_from.get(), sub_to->get(), entry_shown); !s) return s;
    } else if (S_ISREG(st.st_mode)) {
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

OrderedJson status_record(const OverlayJob& job, const std::optional<std::string>& error) {
  bool failed = error.has_value();
  return {
      {"configured", true},
      {"currentVersion", job.target_version},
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

Status apply(const OverlayJob& job, const Launcher& launch, std::chrono::milliseconds settle) {
  if (job.supervisor_pid > 0) wait_for_process(job.supervisor_pid, std::chrono::seconds(30));
  std::this_thread::sleep_for(settle);

  if (auto s = seed_update_config(job.install_root); !s) return s;

  fs::path staging = job.runtime_dir / ("apply-update-" + job.target_version);
  std::error_code ec;
  fs::remove_all(staging, ec);
  if (ec) return fail(SupervisorError::io(fmt::format("{}: {}", staging.string(), ec.message())));
  fs::create_directories(staging, ec);
  if (ec) return fail(SupervisorError::io(fmt::format("{}: {}", staging.string(), ec.message())));
  if (auto s = common::extract_zip_safe(job.archive_path, staging, kOverlayZipLimits); !s) return s;

  common::UniqueFd staging_fd(::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!staging_fd) return fail(io_at(staging, errno));
  common::UniqueFd root_fd(::open(job.install_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root_fd) return fail(io_at(job.install_root, errno));
  const std::vector<std::string> kept = {"data", "runtime", "logs"};
  if (auto s = check_tree(staging_fd.get(), root_fd.get(), job.install_root, kept); !s) return s;
  if (auto s = merge_tree(staging_fd.get(), root_fd.get(), job.install_root, kept); !s) return s;

  OrderedJson last = {{"targetVersion", job.target_version},
                      {"appliedAt", overlay_time_now()},
                      {"archivePath", job.archive_path.string()}};
  if (auto s = write_record(job.runtime_dir / "last-update.json", last); !s) return s;
  if (auto s = write_record(job.runtime_dir / "update-status.json", status_record(job, std::nullopt)); !s) return s;
  fs::remove(job.request_path, ec);
  return launch(job.launcher_path, job.install_root);
}

}  // namespace

Status run_overlay(const OverlayJob& job, const Launcher& launch, std::chrono::milliseconds settle) {
  auto result = apply(job, launch, settle);
  if (result) return result;
  const std::string& message = result.error().text;
  OrderedJson failure = {{"targetVersion", job.target_version}, {"failedAt", overlay_time_now()}, {"error", message}};
  (void)write_record(job.runtime_dir / "apply-update.failed.json", failure);
  (void)write_record(job.runtime_dir / "update-status.json", status_record(job, message));
  // A request left in place would run the same failing overlay at every later start.
  if (common::path_exists(job.request_path)) move_to_failed(job.request_path);
  return result;
}

}  // namespace pellora::supervisor
