/*
 * Looks up the two splash pictures on disk, trying the program's folder and then the working
 * folder for each picture separately, so the two may come from different places. The overload
 * without arguments determines both folders and passes them on, leaving a folder unset when it
 * cannot be found.
 */
#include "splash/splash_assets.h"

#include <sys/stat.h>

#include "pellora/platform/program_path.h"

namespace pellora::supervisor {
namespace fs = std::filesystem;

namespace {

bool metadata_readable(const fs::path& p) {
  struct stat st;
  // stat follows symbolic links, so a dangling link counts as absent. The file is not opened, so
  // one that exists may still fail to load later.
  return ::stat(p.c_str(), &st) == 0;
}

}  // namespace

std::optional<fs::path> first_image_candidate(const std::optional<fs::path>& program_dir,
                                              const std::optional<fs::path>& working_dir, const fs::path& shipped,
                                              const fs::path& checkout) {
  // Joining onto an empty path would give a path relative to the working folder, so an empty
  // folder is treated like a missing one.
  if (!program_dir || program_dir->empty()) return std::nullopt;
  if (fs::path first = *program_dir / shipped; metadata_readable(first)) return first;
  if (!working_dir || working_dir->empty()) return std::nullopt;
  if (fs::path second = *working_dir / checkout; metadata_readable(second)) return second;
  return std::nullopt;
}

SplashAssets find_splash_assets(const std::optional<fs::path>& program_dir,
                                const std::optional<fs::path>& working_dir) {
  return {first_image_candidate(program_dir, working_dir, "defaults/app-icon.ico", "apps/kiosk/shell/icons/icon.ico"),
          first_image_candidate(program_dir, working_dir, "defaults/bootstrap-hero.bmp",
                                "services/supervisor/assets/bootstrap-hero.bmp")};
}

SplashAssets find_splash_assets() {
  std::optional<fs::path> program_dir;
  if (auto program = platform::own_program_file()) {
    fs::path parent = program->parent_path();
    // The parent of a root path is that path itself, which is not taken as a program folder.
    if (!parent.empty() && parent != *program) program_dir = parent;
  }
  std::optional<fs::path> working_dir;
  // With an error code current_path does not throw, for example when the working folder has been
  // deleted.
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (!ec) working_dir = cwd;
  return find_splash_assets(program_dir, working_dir);
}

}  // namespace pellora::supervisor
