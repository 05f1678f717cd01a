/*
 * Settles an unfinished overlay update through recover_unfinished_overlay, then decides whether
 * this process may go on. When the recovery changed the program file on disk, the process replaces
 * itself by exec.
 */
#include "startup/interrupted_update.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <fmt/format.h>

#include "log.h"
#include "pellora/platform/program_path.h"
#include "requests/overlay_run.h"

namespace pellora::supervisor {

Status settle_interrupted_update(const SupervisorPaths& paths) {
  const auto own = platform::own_program_file();  // before anything is put back over it
  auto outcome = recover_unfinished_overlay(install_root_from_runtime_dir(paths.runtime_dir), paths.runtime_dir,
                                            paths.apply_update_request_path);
  if (!outcome) return fail(outcome.error());
  switch (*outcome) {
    case OverlayRecovery::None: return {};
    case OverlayRecovery::PutBack:
      log_event("stdout", "info", "an update that was interrupted has been put back; the installation is as before");
      break;
    case OverlayRecovery::CarriedThrough:
      log_event("stdout", "info",
                "an update that was interrupted after all its files were in place has been completed");
      break;
  }
  if (!own) return {};
  struct stat running {
  }, in_place{};
  if (::stat("/proc/self/exe", &running) != 0 || ::stat(own->c_str(), &in_place) != 0) return {};
  // A file put in place as a new one has another inode, while /proc/self/exe still leads to the
  // one being run; equal device and inode numbers mean the program on disk was not replaced.
  if (running.st_dev == in_place.st_dev && running.st_ino == in_place.st_ino) return {};
  std::string program = own->string();
  char* argv[] = {program.data(), nullptr};
  ::execv(program.c_str(), argv);
  // Reached only when execv fails, since a successful call does not return.
  return fail(SupervisorError::io(fmt::format("{}: {}", program, SupervisorError::from_errno(errno).text)));
}

}  // namespace pellora::supervisor
