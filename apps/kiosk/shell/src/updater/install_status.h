// The install status: one record per process, behind one lock, that the background install and
// the pipeline's phases write and the status command reads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "pellora/common/json_strict.h"
#include "updater/context.h"
#include "updater/staged_update.h"

namespace pellora::kiosk::updater {

inline constexpr std::string_view kPoisonedLock = "poisoned lock: another task failed inside";
inline constexpr std::string_view kAlreadyRunning = "update installation already running";

struct InstallStatus {
  std::string status{"idle"};
  std::string phase{"Bereit"};
  std::optional<std::string> targetVersion;
  std::optional<std::string> error;
  std::optional<StagedUpdate> result;
};

common::OrderedJson to_json(const InstallStatus& status);

// The record and its lock. Each operation holds the lock only while it copies or replaces texts.
// A holder that fails inside (an exception while the lock is held) damages the lock for good.
class InstallStatusCell {
 public:
  // A copy of the record, or kPoisonedLock.
  Result<InstallStatus> snapshot() const;
  // Switches to "running" / "Update wird vorbereitet" with the other keys cleared, in one hold.
  // Fails with kAlreadyRunning while a background or a foreground install runs, or kPoisonedLock.
  Status begin_background();
  // The background thread could not be started: "failed" with `error`, so the record is not left
  // saying "running" for good.
  void start_failed(const Error& error);
  // Records the outcome of the background install ("succeeded" or "failed"). Dropped when damaged.
  void finish(const Result<StagedUpdate>& outcome);
  // The pipeline's phase (and target version when given). Never fails; does nothing when damaged.
  void set_phase(std::string_view phase, std::optional<std::string_view> version);
  // Marks a foreground install as running. Fails with kAlreadyRunning while any install runs.
  Status begin_foreground();
  void end_foreground();
  // Waits until no background install is running; false when `timeout` passed first.
  bool wait_until_settled(std::chrono::milliseconds timeout) const;
  // Damages the lock as a holder failing inside would.
  void poison();

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable settled_;
  mutable bool poisoned_ = false;
  bool foreground_running_ = false;
  InstallStatus record_;
};

// The one record of the process, created at first use.
std::shared_ptr<InstallStatusCell> process_install_status();

// Stores a phase in the context's install status; never fails.
void set_install_phase(const UpdaterContext& app, std::string_view phase,
                       std::optional<std::string_view> version = std::nullopt);

// Starts the release install on one detached background thread and returns at once. Errors:
// kPoisonedLock, kAlreadyRunning, or the thread start's own text (the record then says "failed").
Status start_update_install(const UpdaterContext& app);

// A copy of the context's install status, or kPoisonedLock.
Result<InstallStatus> get_update_install_status(const UpdaterContext& app);

// The background thread's body: runs the pipeline and records its outcome.
void update_install_thread(const UpdaterContext& app);

}  // namespace pellora::kiosk::updater
