/*
 * Turns an apply-update request into a running helper that outlives the supervisor. The request is
 * checked first, then its values go into a job file, and the helper is started with that file's
 * path as its argument. The helper reads the job back with the same field names, so writer and
 * reader must change together. Success means that the helper was started, not that the update was
 * applied; the request file is left in place for the helper to remove or set aside.
 */
#include "requests/apply_update_request.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "pellora/common/atomic_file.h"
#include "pellora/common/json_strict.h"
#include "requests/request_files.h"

extern char** environ;

namespace pellora::supervisor {
namespace fs = std::filesystem;

SupervisorError apply_update_spawn_error(const SupervisorError& err) {
  return SupervisorError::message(fmt::format("failed to start apply update process: {}", err.text));
}

Status start_detached(const fs::path& program, const std::vector<std::string>& args) {
  std::vector<std::string> argv_store{program.string()};
  argv_store.insert(argv_store.end(), args.begin(), args.end());
  // The pointers refer into `argv_store`, which must not change from here on. Both vectors are
  // complete before the fork, so the child allocates no memory, which could deadlock if another
  // thread held the allocator's lock.
  std::vector<char*> argv;
  argv.reserve(argv_store.size() + 1);
  for (auto& a : argv_store) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The intermediate child starts the helper in a new session and exits at once, so the helper is
  // re-parented away from the supervisor and outlives it. Exec errors come back over a pipe.
  int status_pipe[2];
  // Close-on-exec is what signals success: a working exec closes the helper's write end, and the
  // parent then reads end of file instead of an error number.
  if (::pipe2(status_pipe, O_CLOEXEC) != 0) return fail(SupervisorError::from_errno(errno));
  pid_t middle = ::fork();
  if (middle < 0) {
    // Saved first because `close` may overwrite `errno`.
    int err = errno;
    ::close(status_pipe[0]);
    ::close(status_pipe[1]);
    return fail(SupervisorError::from_errno(err));
  }
  if (middle == 0) {
    ::close(status_pipe[0]);
    if (::setsid() < 0) _exit(1);
    pid_t helper = ::fork();
    // `_exit` skips the exit handlers and stdio buffers copied from the supervisor, which must not
    // run a second time here.
    if (helper != 0) _exit(helper < 0 ? 1 : 0);
    int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
      ::dup2(null_fd, 0);
      ::dup2(null_fd, 1);
      ::dup2(null_fd, 2);
    }
    ::execv(argv[0], argv.data());
    int err = errno;
    (void)!::write(status_pipe[1], &err, sizeof err);
    _exit(127);
  }
  ::close(status_pipe[1]);
  int wait_status = 0;
  // Reaps the intermediate child so that no zombie stays behind; the wait is short, as that child
  // never waits for the helper.
  while (::waitpid(middle, &wait_status, 0) < 0 && errno == EINTR) {
  }
  int exec_errno = 0;
  ssize_t n;
  // Blocks until the helper has either replaced itself or reported. For a program that does not
  // exist, the full int arrives holding ENOENT; zero bytes mean no exec error was sent.
  while ((n = ::read(status_pipe[0], &exec_errno, sizeof exec_errno)) < 0 && errno == EINTR) {
  }
  ::close(status_pipe[0]);
  if (n == static_cast<ssize_t>(sizeof exec_errno)) {
    return fail(SupervisorError::io(fmt::format("{}: {}", program.string(), std::strerror(exec_errno))));
  }
  // An empty pipe alone does not prove a start: when `setsid` or the second fork fails there is no
  // helper to write, and only exit status 1 tells.
  if (!WIFEXITED(wait_status) || WEXITSTATUS(wait_status) != 0) {
    return fail(SupervisorError::io("could not detach the apply update process"));
  }
  return {};
}

Status write_overlay_job(const fs::path& file, const OverlayJob& job) {
  common::OrderedJson j = {
      {"installRoot", job.install_root.string()},   {"archivePath", job.archive_path.string()},
      {"launcherPath", job.launcher_path.string()}, {"requestPath", job.request_path.string()},
      {"runtimeDir", job.runtime_dir.string()},     {"targetVersion", job.target_version},
      {"supervisorPid", job.supervisor_pid},
  };
  auto text = common::dump_json(j, 2);  // fails on a path that is not UTF-8
  if (!text) return fail(text.error());
  return common::write_file_atomic(file, *text + "\n");
}

Result<OverlayJob> read_overlay_job(const fs::path& file) {
  auto text = common::read_file_utf8(file);
  if (!text) return fail(text.error());
  auto value = common::parse_json_strict(*text);
  if (!value) return fail(value.error());
  common::RecordReader r(*value, "OverlayJob", *text);
  if (auto s = r.expect_object(); !s) return fail(s.error());
  OverlayJob job;
  std::string install_root, archive, launcher, request, runtime;
  for (auto [key, field] : {std::pair{"installRoot", &install_root}, std::pair{"archivePath", &archive},
                            std::pair{"launcherPath", &launcher}, std::pair{"requestPath", &request},
                            std::pair{"runtimeDir", &runtime}, std::pair{"targetVersion", &job.target_version}}) {
    auto v = r.required_string(key);
    if (!v) return fail(v.error());
    *field = std::move(*v);
  }
  auto pid = r.required_u64("supervisorPid");
  if (!pid) return fail(pid.error());
  // Checked before the narrowing below: 4294967296 would become 0, which means "do not wait".
  if (*pid > UINT32_MAX) return fail(r.error("invalid value for `supervisorPid`"));
  job.install_root = install_root;
  job.archive_path = archive;
  job.launcher_path = launcher;
  job.request_path = request;
  job.runtime_dir = runtime;
  job.supervisor_pid = static_cast<std::uint32_t>(*pid);
  return job;
}

Status handle_apply_update_request(const SupervisorPaths& paths, const DetachedStarter& starter) {
  auto request = read_apply_update_request(paths.apply_update_request_path);
  if (!request) return fail(request.error());
  if (request->mode != "inPlaceOverlay") {
    return fail(SupervisorError::message(fmt::format("unsupported apply update mode: {}", request->mode)));
  }
  if (!common::path_exists(request->archive_path)) {
    return fail(SupervisorError::message(fmt::format("update archive missing: {}", request->archive_path)));
  }
  const std::string& version = request->target_version;
  // The version becomes part of the staging folder's name, which the overlay deletes and
  // recreates. A separator as in "1/../../data" would make that path lead out of the runtime
  // folder.
  if (version.find('/') != std::string::npos || version.find('\\') != std::string::npos || version.empty() ||
      version == "." || version == "..") {
    return fail(SupervisorError::message(
        fmt::format("invalid target version \"{}\": it must name one folder inside the runtime folder", version)));
  }
  std::error_code ec;
  // The running program's own path serves twice: as the program the helper starts again, and to
  // find the helper in the same folder.
  fs::path launcher = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fail(SupervisorError::from_error_code(ec));

  OverlayJob job;
  job.install_root = install_root_from_runtime_dir(paths.runtime_dir);
  job.archive_path = request->archive_path;
  job.launcher_path = launcher;
  job.request_path = paths.apply_update_request_path;
  job.runtime_dir = paths.runtime_dir;
  job.target_version = version;
  // Without a pid in the request the helper waits for this process; an explicit 0 is kept.
  job.supervisor_pid = request->supervisor_pid.value_or(static_cast<std::uint32_t>(::getpid()));

  fs::path job_file = paths.runtime_dir / kOverlayJobFileName;
  // Must be written before the start, since the helper reads it straight away.
  if (auto s = write_overlay_job(job_file, job); !s) return s;
  fs::path helper = launcher.parent_path() / kOverlayProgramName;
  if (auto s = starter(helper, {"--job", job_file.string()}); !s) return fail(apply_update_spawn_error(s.error()));
  return {};
}

}  // namespace pellora::supervisor
