// What an overlay has changed in the installation so far, so that a failure can put every file back:
// the files and folders it made, and the entries it replaced, each kept in a backup folder until the
// overlay has ended.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "pellora/common/unique_fd.h"
#include "supervisor_error.h"

namespace pellora::supervisor {

// Io error "<shown>: <the system's text for err>".
SupervisorError overlay_io_error(const std::filesystem::path& shown, int err);

class OverlayJournal {
 public:
  // `root_fd` is the installation's folder (borrowed; it must outlive the journal), `root` its path
  // for messages. Nothing is written before the first kept entry.
  OverlayJournal(int root_fd, std::filesystem::path root, std::filesystem::path backup_dir);

  // Records a folder or file that did not exist, before it is made (entries are given relative to
  // the installation's folder).
  void made_folder(const std::filesystem::path& relative);
  void made_file(const std::filesystem::path& relative);

  // Keeps the entry `name` of the folder `dir` (at `relative`) before it is replaced: a second link
  // to it in the backup folder, made fresh (whatever an earlier overlay left there is removed) on the
  // first call. The backup folder must be on the installation's file system. Io error when the entry
  // cannot be kept; the overlay must then not replace it.
  Status keep(int dir, const std::string& name, const std::filesystem::path& relative);

  // Puts everything back as it was, newest first: kept entries are renamed back over what replaced
  // them, made files and folders removed. Goes on past a failure and returns the first one; the
  // backup folder is removed only when everything is back.
  Status undo();

  // The overlay has ended well: the kept entries are dropped. A backup folder that cannot be removed
  // is left for the next overlay, which removes it first.
  void discard();

  const std::filesystem::path& backup_dir() const { return backup_dir_; }

 private:
  enum class Kind { MadeFolder, MadeFile, Kept };
  struct Change {
    Kind kind;
    std::filesystem::path relative;
    std::string slot;  // Kept: the name in the backup folder
  };
  Status open_backup();
  Status undo_one(const Change& change);

  int root_fd_;
  std::filesystem::path root_;
  std::filesystem::path backup_dir_;
  common::UniqueFd backup_fd_;
  std::vector<Change> changes_;
};

}  // namespace pellora::supervisor
