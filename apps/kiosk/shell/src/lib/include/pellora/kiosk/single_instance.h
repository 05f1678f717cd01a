// One running shell per user and application identifier: a file lock plus a Unix socket on which
// the running shell hears later starts. Needs no session bus.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "pellora/common/error.h"
#include "pellora/common/unique_fd.h"

namespace pellora::kiosk {

class SingleInstance {
 public:
  // Takes the lock "<dir>/<key>.lock". The first process becomes the primary and listens on
  // "<dir>/<key>.sock"; any later one gets a secondary that can hand over. Fails when the folder,
  // lock or socket cannot be set up.
  static common::Result<SingleInstance> acquire(const std::filesystem::path& dir, std::string_view key);

  // $XDG_RUNTIME_DIR when it is a folder, else /tmp/pellora-kiosk-<uid> (created 0700, and refused
  // unless it is a real folder owned by this user that nobody else may write to).
  static common::Result<std::filesystem::path> default_dir();

  bool primary() const { return primary_; }
  // Primary only: the listening socket, to watch for readability in the event loop.
  int listen_fd() const { return listener_.get(); }

  // Secondary only: sends `message` (one line) to the primary and waits up to `timeout` for its
  // acknowledgement. Fails when the primary cannot be reached or does not answer.
  common::Status hand_over(std::string_view message, std::chrono::milliseconds timeout) const;

  // Primary only: accepts one pending connection from the same user, reads its line (bounded in
  // size and time) and acknowledges it. Returns the line.
  common::Result<std::string> accept_hand_over() const;

  SingleInstance(SingleInstance&&) = default;
  SingleInstance& operator=(SingleInstance&&) = default;
  ~SingleInstance();

 private:
  SingleInstance() = default;
  bool primary_ = false;
  std::filesystem::path socket_path_;
  common::UniqueFd lock_;
  common::UniqueFd listener_;
};

}  // namespace pellora::kiosk
