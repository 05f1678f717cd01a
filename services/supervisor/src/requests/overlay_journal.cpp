#include "requests/overlay_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ranges>

#include <fmt/format.h>

#include "pellora/common/atomic_file.h"

namespace pellora::supervisor {
namespace fs = std::filesystem;

namespace {

constexpr const char* kJournalName = "journal";
constexpr const char* kJournalNewName = "journal.new";
constexpr std::string_view kMagic = "pellora-overlay-journal 1";

// A value as the journal writes it: printable ASCII but space and "%" as it stands, every other byte
// as "%" and two hex digits.
std::string escape(std::string_view value) {
  std::string out;
  for (char ch : value) {
    auto byte = static_cast<unsigned char>(ch);
    if (byte <= 0x20 || byte >= 0x7f || byte == '%') {
      out += fmt::format("%{:02X}", byte);
    } else {
      out += ch;
    }
  }
  return out;
}

std::optional<std::string> unescape(std::string_view text) {
  auto hex = [](char ch) -> int {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '%') {
      if (i + 2 >= text.size()) return std::nullopt;
      int high = hex(text[i + 1]), low = hex(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else if (byte <= 0x20 || byte >= 0x7f) {
      return std::nullopt;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A path inside the installation: relative, without empty, "." or ".." parts and without NUL.
std::optional<fs::path> relative_path(std::string_view text) {
  auto value = unescape(text);
  if (!value || value->empty() || value->find('\0') != std::string::npos) return std::nullopt;
  for (auto part : std::views::split(*value, '/')) {
    std::string_view p(part.begin(), part.end());
    if (p.empty() || p == "." || p == "..") return std::nullopt;
  }
  return fs::path(*value);
}

Status fsync_folder(const fs::path& dir) {
  common::UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd || ::fsync(fd.get()) != 0) return fail(overlay_io_error(dir, errno));
  return {};
}

// Copies the file or link `from_name` of `from_dir` to the new name `to_name` in `to_dir`, with its
// permissions, times and (as far as this user may) owner; a file's bytes are durable when it returns.
// Whatever stood at `to_name` is removed first. Anything but a file or a link is refused.
Status copy_entry(int from_dir, const std::string& from_name, int to_dir, const std::string& to_name,
                  const fs::path& shown) {
  struct stat st {};
  if (::fstatat(from_dir, from_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return fail(overlay_io_error(shown, errno));
  if (::unlinkat(to_dir, to_name.c_str(), 0) != 0 && errno != ENOENT) return fail(overlay_io_error(shown, errno));
  const timespec times[2] = {st.st_atim, st.st_mtim};
  if (S_ISLNK(st.st_mode)) {
    std::string target(PATH_MAX, '\0');
    ssize_t n = ::readlinkat(from_dir, from_name.c_str(), target.data(), target.size());
    if (n < 0) return fail(overlay_io_error(shown, errno));
    target.resize(static_cast<std::size_t>(n));
    if (::symlinkat(target.c_str(), to_dir, to_name.c_str()) != 0) return fail(overlay_io_error(shown, errno));
    (void)!::fchownat(to_dir, to_name.c_str(), st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW);
    (void)::utimensat(to_dir, to_name.c_str(), times, AT_SYMLINK_NOFOLLOW);
    return {};
  }
  if (!S_ISREG(st.st_mode)) {
    return fail(SupervisorError::message(
        fmt::format("{}: is neither a file nor a link; the update cannot keep it", shown.string())));
  }
  common::UniqueFd from(::openat(from_dir, from_name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!from) return fail(overlay_io_error(shown, errno));
  common::UniqueFd to(::openat(to_dir, to_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!to) return fail(overlay_io_error(shown, errno));
  auto copied = common::copy_all(from.get(), to.get(), shown);
  if (copied) {
    (void)!::fchown(to.get(), st.st_uid, st.st_gid);  // before the mode: a change of owner clears set-id bits
    if (::fchmod(to.get(), st.st_mode & 07777) != 0 || ::futimens(to.get(), times) != 0 || ::fsync(to.get()) != 0) {
      copied = fail(overlay_io_error(shown, errno));
    }
  }
  if (!copied) ::unlinkat(to_dir, to_name.c_str(), 0);
  return copied;
}

// An error of the link call that a copy can stand in for: another file system, or one without links
// (or without more of them).
bool copy_instead_of_link(int err) { return err == EXDEV || err == EPERM || err == EMLINK || err == EOPNOTSUPP; }

}  // namespace

SupervisorError overlay_io_error(const fs::path& shown, int err) {
  return SupervisorError::io(fmt::format("{}: {}", shown.string(), SupervisorError::from_errno(err).text));
}

OverlayJournal::OverlayJournal(int root_fd, fs::path root, fs::path backup_dir, OverlayLinkAt link)
    : root_fd_(root_fd), root_(std::move(root)), backup_dir_(std::move(backup_dir)), link_(std::move(link)) {}

Result<OverlayJournal> OverlayJournal::begin(int root_fd, fs::path root, fs::path backup_dir,
                                             const OverlayHeader& header, OverlayLinkAt link) {
  OverlayJournal j(root_fd, std::move(root), std::move(backup_dir), std::move(link));
  const fs::path& dir = j.backup_dir_;
  const fs::path journal_path = dir / kJournalName;
  struct stat st {};
  if (::lstat(journal_path.c_str(), &st) == 0) {
    return fail(SupervisorError::message(fmt::format(
        "{}: an earlier update has not ended; it must be put back or completed first", journal_path.string())));
  }
  if (errno != ENOENT && errno != ENOTDIR) return fail(overlay_io_error(journal_path, errno));
  // Whatever else an earlier overlay left there has no journal: nothing in it is needed.
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (ec) return fail(SupervisorError::io(fmt::format("{}: {}", dir.string(), ec.message())));
  if (::mkdir(dir.c_str(), 0700) != 0) return fail(overlay_io_error(dir, errno));
  j.backup_fd_.reset(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!j.backup_fd_) return fail(overlay_io_error(dir, errno));

  // Written whole under another name, locked, and then put in place: a journal never lacks its head.
  const fs::path new_path = dir / kJournalNewName;
  j.journal_fd_.reset(::openat(j.backup_fd_.get(), kJournalNewName,
                               O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!j.journal_fd_ || ::flock(j.journal_fd_.get(), LOCK_EX) != 0) return fail(overlay_io_error(new_path, errno));
  const std::string head = fmt::format("{}\ntarget {}\narchive {}\ninstalled {}\n", kMagic,
                                       escape(header.target_version), escape(header.archive_path),
                                       escape(header.installed_version));
  if (auto s = common::write_all(j.journal_fd_.get(), head, new_path); !s) return fail(s.error());
  if (::fsync(j.journal_fd_.get()) != 0) return fail(overlay_io_error(new_path, errno));
  if (::renameat(j.backup_fd_.get(), kJournalNewName, j.backup_fd_.get(), kJournalName) != 0) {
    return fail(overlay_io_error(journal_path, errno));
  }
  if (::fsync(j.backup_fd_.get()) != 0) return fail(overlay_io_error(dir, errno));
  if (auto s = fsync_folder(dir.has_parent_path() ? dir.parent_path() : fs::path(".")); !s) return fail(s.error());
  j.header_ = header;
  return j;
}

Result<std::optional<OverlayJournal>> OverlayJournal::resume(fs::path root, fs::path backup_dir) {
  OverlayJournal j(-1, std::move(root), std::move(backup_dir), {});
  const fs::path journal_path = j.backup_dir_ / kJournalName;
  j.backup_fd_.reset(::open(j.backup_dir_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!j.backup_fd_) {
    if (errno == ENOENT) return std::optional<OverlayJournal>{};
    return fail(overlay_io_error(j.backup_dir_, errno));
  }
  j.journal_fd_.reset(::openat(j.backup_fd_.get(), kJournalName, O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
  if (!j.journal_fd_) {
    if (errno == ENOENT) return std::optional<OverlayJournal>{};
    return fail(overlay_io_error(journal_path, errno));
  }
  if (::flock(j.journal_fd_.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      return fail(SupervisorError::message(
          fmt::format("{}: an update is being applied right now; it starts the supervisor when it has ended",
                      journal_path.string())));
    }
    return fail(overlay_io_error(journal_path, errno));
  }
  auto text = common::read_all(j.journal_fd_.get(), journal_path);
  if (!text) return fail(text.error());
  if (auto s = j.parse(*text); !s) return fail(s.error());
  j.own_root_fd_.reset(::open(j.root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!j.own_root_fd_) return fail(overlay_io_error(j.root_, errno));
  j.root_fd_ = j.own_root_fd_.get();
  return std::optional<OverlayJournal>(std::move(j));
}

Status OverlayJournal::parse(const std::string& text) {
  std::vector<std::string_view> lines;
  std::string_view rest(text);
  // A last line without its line feed was cut short: it was never durable, and nothing it records
  // was changed.
  for (auto nl = rest.find('\n'); nl != std::string_view::npos; nl = rest.find('\n')) {
    lines.push_back(rest.substr(0, nl));
    rest.remove_prefix(nl + 1);
  }
  const fs::path journal_path = backup_dir_ / kJournalName;
  auto damaged = [&] {
    return fail(SupervisorError::message(fmt::format(
        "{}: the journal of an unfinished update cannot be read; nothing was changed", journal_path.string())));
  };
  // "<key> <value>"; the value may be empty.
  auto field = [&](std::size_t i, std::string_view key) -> std::optional<std::string> {
    if (i >= lines.size() || !lines[i].starts_with(key) || lines[i].substr(key.size(), 1) != " ") return std::nullopt;
    return unescape(lines[i].substr(key.size() + 1));
  };
  if (lines.empty() || lines[0] != kMagic) return damaged();
  auto target = field(1, "target"), archive = field(2, "archive"), installed = field(3, "installed");
  if (!target || !archive || !installed) return damaged();
  header_ = {std::move(*target), std::move(*archive), std::move(*installed)};

  // The changes, up to the first line that cannot be read: only the last write, not yet durable, can
  // be damaged, and none of the changes it records was made.
  for (std::size_t i = 4; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line == "copied") {
      copied_ = true;
      break;
    }
    auto space = line.find(' ');
    if (space == std::string_view::npos) break;
    std::string_view kind = line.substr(0, space), value = line.substr(space + 1);
    std::string slot;
    Kind k;
    if (kind == "folder") {
      k = Kind::MadeFolder;
    } else if (kind == "file") {
      k = Kind::MadeFile;
    } else if (kind == "kept") {
      k = Kind::Kept;
      auto gap = value.find(' ');
      if (gap == std::string_view::npos || gap == 0) break;
      slot = std::string(value.substr(0, gap));
      if (!std::ranges::all_of(slot, [](char ch) { return ch >= '0' && ch <= '9'; })) break;
      value.remove_prefix(gap + 1);
    } else {
      break;
    }
    auto relative = relative_path(value);
    if (!relative) break;
    changes_.push_back({k, std::move(*relative), std::move(slot)});
  }
  return {};
}

Status OverlayJournal::append(const std::string& lines) {
  const fs::path journal_path = backup_dir_ / kJournalName;
  if (auto s = common::write_all(journal_fd_.get(), lines, journal_path); !s) return s;
  if (::fdatasync(journal_fd_.get()) != 0) return fail(overlay_io_error(journal_path, errno));
  return {};
}

Status OverlayJournal::made_folder(const fs::path& relative) {
  if (auto s = append(fmt::format("folder {}\n", escape(relative.string()))); !s) return s;
  changes_.push_back({Kind::MadeFolder, relative, {}});
  return {};
}

Status OverlayJournal::keep_entry(int dir, const std::string& name, const std::string& slot, const fs::path& shown) {
  // Without AT_SYMLINK_FOLLOW a link standing there is kept as the link it is.
  const int linked = link_ ? link_(dir, name.c_str(), backup_fd_.get(), slot.c_str(), 0)
                           : ::linkat(dir, name.c_str(), backup_fd_.get(), slot.c_str(), 0);
  if (linked == 0) return {};
  const int err = errno;
  if (!copy_instead_of_link(err)) return fail(overlay_io_error(shown, err));
  // The copy gets its slot's name only once it is whole.
  const std::string part = slot + ".part";
  if (auto s = copy_entry(dir, name, backup_fd_.get(), part, shown); !s) return s;
  if (::renameat(backup_fd_.get(), part.c_str(), backup_fd_.get(), slot.c_str()) != 0) {
    return fail(overlay_io_error(backup_dir_ / slot, errno));
  }
  return {};
}

Status OverlayJournal::will_write(int dir, const std::vector<OverlayPlannedFile>& files) {
  if (files.empty()) return {};
  std::string lines;
  std::vector<Change> planned;
  planned.reserve(files.size());
  for (const OverlayPlannedFile& file : files) {
    const std::string path = escape(file.relative.string());
    if (file.replaces) {
      std::string slot = std::to_string(changes_.size() + planned.size());
      lines += fmt::format("kept {} {}\n", slot, path);
      planned.push_back({Kind::Kept, file.relative, std::move(slot)});
    } else {
      lines += fmt::format("file {}\n", path);
      planned.push_back({Kind::MadeFile, file.relative, {}});
    }
  }
  if (auto s = append(lines); !s) return s;
  const std::size_t first = changes_.size();
  changes_.insert(changes_.end(), planned.begin(), planned.end());
  bool kept_any = false;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!files[i].replaces) continue;
    if (auto s = keep_entry(dir, files[i].name, changes_[first + i].slot, root_ / files[i].relative); !s) return s;
    kept_any = true;
  }
  // The kept entries are durable before anything replaces them.
  if (kept_any && ::fsync(backup_fd_.get()) != 0) return fail(overlay_io_error(backup_dir_, errno));
  return {};
}

Status OverlayJournal::mark_copied() {
  if (auto s = append("copied\n"); !s) return s;
  copied_ = true;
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
    if (!next) {
      // A folder this overlay made, and removed already with what it held.
      if (errno == ENOENT && change.kind != Kind::Kept) return {};
      return fail(overlay_io_error(shown, errno));
    }
    parent = std::move(next);
  }
  const std::string name = change.relative.filename().string();
  shown /= name;
  note_device(parent.get());
  if (change.kind == Kind::MadeFolder) {
    if (::unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
      return fail(overlay_io_error(shown, errno));
    }
    return {};
  }
  // The overlay's temporary file beside it, left when the overlay ended before its rename (a folder
  // of that name is the installation's own).
  const std::string tmp = name + kOverlayTempSuffix;
  if (::unlinkat(parent.get(), tmp.c_str(), 0) != 0 && errno != ENOENT && errno != EISDIR) {
    return fail(overlay_io_error(shown.string() + kOverlayTempSuffix, errno));
  }
  if (change.kind == Kind::MadeFile) {
    if (::unlinkat(parent.get(), name.c_str(), 0) != 0 && errno != ENOENT) return fail(overlay_io_error(shown, errno));
    return {};
  }
  if (::renameat(backup_fd_.get(), change.slot.c_str(), parent.get(), name.c_str()) == 0) return {};
  // No slot: put back already, or never kept, and then never replaced either.
  if (errno == ENOENT) return {};
  if (errno != EXDEV) return fail(overlay_io_error(shown, errno));
  // A copy on another file system goes back as a copy, whole before it takes the name.
  if (auto s = copy_entry(backup_fd_.get(), change.slot, parent.get(), tmp, shown); !s) return s;
  if (::renameat(parent.get(), tmp.c_str(), parent.get(), name.c_str()) != 0) {
    const int err = errno;
    ::unlinkat(parent.get(), tmp.c_str(), 0);
    return fail(overlay_io_error(shown, err));
  }
  ::unlinkat(backup_fd_.get(), change.slot.c_str(), 0);
  return {};
}

void OverlayJournal::note_device(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return;
  for (const auto& [device, held] : touched_) {
    if (device == st.st_dev) return;
  }
  common::UniqueFd held(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (held) touched_.emplace_back(st.st_dev, std::move(held));
}

Status OverlayJournal::undo() {
  Status first;
  for (const Change& change : std::views::reverse(changes_)) {
    if (auto s = undo_one(change); !s && first) first = s;
  }
  // Everything put back is durable before the journal can go.
  for (const auto& [device, fd] : touched_) {
    if (::syncfs(fd.get()) != 0 && first) first = fail(overlay_io_error(root_, errno));
  }
  touched_.clear();
  return first;
}

Status OverlayJournal::finish() {
  if (backup_fd_) {
    if (::unlinkat(backup_fd_.get(), kJournalName, 0) != 0 && errno != ENOENT) {
      return fail(overlay_io_error(backup_dir_ / kJournalName, errno));
    }
    if (::fsync(backup_fd_.get()) != 0) return fail(overlay_io_error(backup_dir_, errno));
  }
  journal_fd_.reset();
  backup_fd_.reset();
  changes_.clear();
  std::error_code ec;
  fs::remove_all(backup_dir_, ec);
  return {};
}

}  // namespace pellora::supervisor
