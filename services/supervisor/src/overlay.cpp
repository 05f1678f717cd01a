// The overlay itself: runs in the detached helper after the supervisor has gone.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "apply_update.h"
#include "pellora/common/atomic_file.h"
#include "pellora/common/json_strict.h"
#include "pellora/common/unique_fd.h"
#include "pellora/common/utf8.h"
#include "pellora/common/zip_extract.h"

namespace pellora::supervisor {
namespace fs = std::filesystem;
using common::Json;
using common::OrderedJson;

namespace {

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

// Copies one file so that the target is replaced in one step: a running program is never half-written.
Status copy_file_atomically(const fs::path& from, const fs::path& to) {
  struct stat st;
  if (::stat(from.c_str(), &st) != 0) return fail(SupervisorError::from_errno(errno));
  fs::path tmp = to.string() + ".overlay-tmp";
  std::error_code ec;
  fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec);
  if (ec) return fail(SupervisorError::io(fmt::format("{}: {}", tmp.string(), ec.message())));
  // A file that replaces a program stays runnable even when the archive kept no permissions.
  mode_t mode = st.st_mode & 07777;
  struct stat old_st;
  if (::stat(to.c_str(), &old_st) == 0) mode |= old_st.st_mode & 0111;
  ::chmod(tmp.c_str(), mode);
  common::UniqueFd fd(::open(tmp.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd) ::fsync(fd.get());
  fs::rename(tmp, to, ec);
  if (ec) {
    fs::remove(tmp);
    return fail(SupervisorError::io(fmt::format("{}: {}", to.string(), ec.message())));
  }
  return {};
}

// Merges `from` into `to`: files replace files of the same name, folders are merged, nothing is removed.
Status merge_tree(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (fs::is_symlink(from)) return {};  // extraction never makes links; never follow one
  if (fs::is_directory(from)) {
    fs::create_directories(to, ec);
    if (ec) return fail(SupervisorError::io(fmt::format("{}: {}", to.string(), ec.message())));
    for (const auto& entry : fs::directory_iterator(from, ec)) {
      if (auto s = merge_tree(entry.path(), to / entry.path().filename()); !s) return s;
    }
    if (ec) return fail(SupervisorError::from_error_code(ec));
    return {};
  }
  return copy_file_atomically(from, to);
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
  if (auto s = common::extract_zip_safe(job.archive_path, staging); !s) return s;

  for (const auto& entry : fs::directory_iterator(staging, ec)) {
    std::string name = common::ascii_lower(entry.path().filename().string());
    if (name == "data" || name == "runtime" || name == "logs") continue;
    if (auto s = merge_tree(entry.path(), job.install_root / entry.path().filename()); !s) return s;
  }
  if (ec) return fail(SupervisorError::from_error_code(ec));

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
