// What an overlay changes in the installation, recorded on disk before each change, so that a failure
// or a crash half-way can put every file back: the files and folders it makes, and the entries it
// replaces, each kept in the backup folder until the overlay has ended.
//
// The journal is the file "journal" in the backup folder: lines of text, each ending in a line feed.
// The first four name the overlay ("pellora-overlay-journal 1", then "target <version>", "archive
// <path>" and "installed <version>", the version in place before it); then one line per change, in
// the order made: "folder <path>" (a folder made), "file <path>" (a file made), "kept <slot> <path>"
// (an entry replaced, kept in the backup folder under the name <slot>), and last "copied" once every
// file of the update is in place. Paths are relative to the installation's folder; in every value a
// byte that is not printable ASCII, a space and "%" are written as "%" and two hex digits. Each line
// is durable before the change it records is made, so a line cut short by a crash records nothing
// that happened. While an overlay runs it holds the journal locked (flock); the journal is removed
// once the overlay has ended, before the rest of the backup folder.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pellora/common/unique_fd.h"
#include "supervisor_error.h"

namespace pellora::supervisor {

// Io error "<shown>: <the system's text for err>".
SupervisorError overlay_io_error(const std::filesystem::path& shown, int err);

// The suffix of the temporary file beside an installation's file that the overlay writes first and
// then renames over it.
inline constexpr const char* kOverlayTempSuffix = ".overlay-tmp";

// What the journal says about its overlay, written before any change.
struct OverlayHeader {
  std::string target_version;
  std::string archive_path;
  std::string installed_version;  // the version in place before the overlay
};

// A file of the update about to be written into a folder of the installation.
struct OverlayPlannedFile {
  std::string name;                // in the folder
  std::filesystem::path relative;  // from the installation's folder
  bool replaces = false;           // something stands at that name now
};

// Makes a hard link as linkat(2) does (returns 0, or -1 with errno set). Tests stand in a file system
// that has none.
using OverlayLinkAt = std::function<int(int from_dir, const char* from, int to_dir, const char* to, int flags)>;

class OverlayJournal {
 public:
  // Starts the journal of a new overlay of the installation `root` (open as `root_fd`, borrowed: it
  // must outlive the journal) in `backup_dir`. A backup folder left by an earlier overlay is removed
  // first, unless it holds a journal: that overlay has not ended, and must be put back or completed
  // first (error, nothing touched). Io error when the folder or the journal cannot be written.
  static Result<OverlayJournal> begin(int root_fd, std::filesystem::path root, std::filesystem::path backup_dir,
                                      const OverlayHeader& header, OverlayLinkAt link = {});

  // Opens the journal of an overlay of the installation `root` that has not ended, and holds it; none
  // when `backup_dir` holds no journal. Error
  // when a running overlay holds it, or when it cannot be read (a line cut short at its end counts as
  // never written; any other damage is an error).
  static Result<std::optional<OverlayJournal>> resume(std::filesystem::path root, std::filesystem::path backup_dir);

  OverlayJournal(OverlayJournal&&) noexcept = default;
  OverlayJournal& operator=(OverlayJournal&&) noexcept = default;
  OverlayJournal(const OverlayJournal&) = delete;
  OverlayJournal& operator=(const OverlayJournal&) = delete;
  ~OverlayJournal() = default;

  const OverlayHeader& header() const { return header_; }
  // True when the journal records that every file of the update was in place.
  bool copied() const { return copied_; }
  const std::filesystem::path& backup_dir() const { return backup_dir_; }

  // Records a folder that does not exist, before the caller makes it.
  Status made_folder(const std::filesystem::path& relative);

  // Records the files before the caller writes them into the folder `dir` (open), and keeps each
  // entry they replace: a second link to it in the backup folder, or, where no link can be made (the
  // backup folder on another file system, or one without links), a copy with the same permissions
  // and times. When it returns, the records and the kept entries are durable. Io error when one
  // cannot be kept or recorded: none of the files may then be written.
  Status will_write(int dir, const std::vector<OverlayPlannedFile>& files);

  // Records that every file of the update is in place; the caller has made that durable first.
  Status mark_copied();

  // Puts everything back as it was, newest first: kept entries go back over what replaced them (the
  // overlay's temporary files are removed with them), made files and folders are removed. A change
  // found already undone, or never made, is passed over, so it may run again after a crash. Goes on
  // past a failure and returns the first one; all it did is durable when it returns.
  Status undo();

  // Ends the overlay: the journal is removed (durably), then the backup folder with everything kept
  // in it. A backup folder that cannot be removed is left for the next overlay, which removes it
  // first; an error means the journal is still there.
  Status finish();

 private:
  enum class Kind { MadeFolder, MadeFile, Kept };
  struct Change {
    Kind kind;
    std::filesystem::path relative;
    std::string slot;  // Kept: the name in the backup folder
  };
  OverlayJournal(int root_fd, std::filesystem::path root, std::filesystem::path backup_dir, OverlayLinkAt link);
  Status append(const std::string& lines);
  Status keep_entry(int dir, const std::string& name, const std::string& slot, const std::filesystem::path& shown);
  Status undo_one(const Change& change);
  // Holds a descriptor on the file system of `fd` (once per file system), to be synced by undo().
  void note_device(int fd);
  Status parse(const std::string& text);

  int root_fd_;
  common::UniqueFd own_root_fd_;  // a resumed journal opens the installation itself
  std::filesystem::path root_;
  std::filesystem::path backup_dir_;
  OverlayLinkAt link_;
  common::UniqueFd backup_fd_;
  common::UniqueFd journal_fd_;  // locked while the journal is open
  OverlayHeader header_;
  std::vector<Change> changes_;
  bool copied_ = false;
  std::vector<std::pair<dev_t, common::UniqueFd>> touched_;
};

}  // namespace pellora::supervisor
