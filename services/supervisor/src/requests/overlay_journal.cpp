#include "requests/overlay_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ranges>

#include <fmt/format.h>

namespace pellora::supervisor {
namespace fs = std::filesystem;

SupervisorError overlay_io_error(const fs::path& shown, int err) {
  return SupervisorError::io(fmt::format("{}: {}", shown.string(), SupervisorError::from_errno(err).text));
}

OverlayJournal::OverlayJournal(int root_fd, fs::path root, fs::path backup_dir)
    : root_fd_(root_fd), root_(std::move(root)), backup_dir_(std::move(backup_dir)) {}

void OverlayJournal::made_folder(const fs::path& relative) { changes_.push_back({Kind::MadeFolder, relative, {}}); }

void OverlayJournal::made_file(const fs::path& relative) { changes_.push_back({Kind::MadeFile, relative, {}}); }

Status OverlayJournal::open_backup() {
  std::error_code ec;
  fs::remove_all(backup_dir_, ec);
  if (ec) return fail(SupervisorError::io(fmt::format("{}: {}", backup_dir_.string(), ec.message())));
  if (::mkdir(backup_dir_.c_str(), 0700) != 0) return fail(overlay_io_error(backup_dir_, errno));
  backup_fd_.reset(::open(backup_dir_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!backup_fd_) return fail(overlay_io_error(backup_dir_, errno));
  return {};
}

Status OverlayJournal::keep(int dir, const std::string& name, const fs::path& relative) {
  if (!backup_fd_) {
    if (auto s = open_backup(); !s) return s;
  }
  std::string slot = std::to_string(changes_.size());
  // Without AT_SYMLINK_FOLLOW a link standing there is kept as the link it is.
  if (::linkat(dir, name.c_str(), backup_fd_.get(), slot.c_str(), 0) != 0) {
    return fail(overlay_io_error(root_ / relative, errno));
  }
  changes_.push_back({Kind::Kept, relative, std::move(slot)});
  return {};
}

Status OverlayJournal::undo_one(const Change& change) {
  // The folders on the way are the installation's own or made by this overlay; none is a link
  // (the overlay refuses those before it writes), and none is followed if one appeared since.
  common::UniqueFd parent(::fcntl(root_fd_, F_DUPFD_CLOEXEC, 0));
  if (!parent) return fail(overlay_io_error(root_, errno));
  fs::path shown = root_;
  for (const fs::path& part : change.relative.parent_path()) {
    shown /= part;
    common::UniqueFd next(::openat(parent.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) return fail(overlay_io_error(shown, errno));
    parent = std::move(next);
  }
  const std::string name = change.relative.filename().string();
  shown /= name;
  switch (change.kind) {
    case Kind::Kept:
      if (::renameat(backup_fd_.get(), change.slot.c_str(), parent.get(), name.c_str()) != 0) {
        return fail(overlay_io_error(shown, errno));
      }
      return {};
    case Kind::MadeFile:
    case Kind::MadeFolder:
      if (::unlinkat(parent.get(), name.c_str(), change.kind == Kind::MadeFolder ? AT_REMOVEDIR : 0) != 0 &&
          errno != ENOENT) {
        return fail(overlay_io_error(shown, errno));
      }
      return {};
  }
  return {};
}

Status OverlayJournal::undo() {
  Status first;
  for (const Change& change : std::views::reverse(changes_)) {
    if (auto s = undo_one(change); !s && first) first = s;
  }
  changes_.clear();
  if (!first) return first;
  discard();
  return {};
}

void OverlayJournal::discard() {
  backup_fd_.reset();
  changes_.clear();
  std::error_code ec;
  fs::remove_all(backup_dir_, ec);
}

}  // namespace pellora::supervisor
