/*
 * Keeps the state of install runs in a mutex-guarded cell and runs background installs on their
 * own thread. start_update_install claims the cell, the thread reports phases, and finish settles
 * the record and wakes waiters. A foreground run sets a separate flag, which excludes other runs
 * without marking the record as running. An exception while the record is copied or changed
 * poisons the cell for good, after which snapshots and background starts fail.
 */
#include "updater/install_status.h"

#include "updater/install_pipeline.h"
#include "updater/record_json.h"

namespace pellora::kiosk::updater {
namespace {

Error poisoned() { return Error::message(std::string(kPoisonedLock)); }

}  // namespace

common::OrderedJson to_json(const InstallStatus& s) {
  common::OrderedJson j = common::OrderedJson::object();
  j["status"] = s.status;
  j["phase"] = s.phase;
  j["targetVersion"] = nullable(s.targetVersion);
  j["error"] = nullable(s.error);
  j["result"] = s.result ? to_json(*s.result) : common::OrderedJson(nullptr);
  return j;
}

Result<InstallStatus> InstallStatusCell::snapshot() const {
  std::unique_lock lock(mutex_);
  if (poisoned_) return common::fail(poisoned());
  try {
    return InstallStatus(record_);
  } catch (...) {
    poisoned_ = true;
    throw;
  }
}

Status InstallStatusCell::begin_background() {
  std::unique_lock lock(mutex_);
  if (poisoned_) return common::fail(poisoned());
  // Check and claim share one lock, so of two simultaneous starts only one gets through.
  if (record_.status == "running" || foreground_running_) {
    return common::fail(Error::message(std::string(kAlreadyRunning)));
  }
  try {
    record_ = InstallStatus{"running", "Update wird vorbereitet", std::nullopt, std::nullopt, std::nullopt};
  } catch (...) {
    poisoned_ = true;
    throw;
  }
  return {};
}

void InstallStatusCell::start_failed(const Error& error) { finish(common::fail(error)); }

void InstallStatusCell::finish(const Result<StagedUpdate>& outcome) {
  std::unique_lock lock(mutex_);
  if (!poisoned_) {
    try {
      if (outcome) {
        record_ = InstallStatus{"succeeded", "Update wurde bereitgestellt", outcome->version, std::nullopt, *outcome};
      } else {
        record_ = InstallStatus{"failed", "Update fehlgeschlagen", std::nullopt, outcome.error().text, std::nullopt};
      }
    } catch (...) {
      // Not rethrown: finish is the last call on the detached thread, where an escaping exception
      // would end the process. Waiters are still woken, as their condition accepts a poisoned
      // cell.
      poisoned_ = true;
    }
  }
  settled_.notify_all();
}

void InstallStatusCell::set_phase(std::string_view phase, std::optional<std::string_view> version) {
  std::unique_lock lock(mutex_);
  if (poisoned_) return;
  try {
    record_.phase = std::string(phase);
    // Without a version the earlier target stays in the record.
    if (version) record_.targetVersion = std::string(*version);
  } catch (...) {
    poisoned_ = true;
  }
}

Status InstallStatusCell::begin_foreground() {
  std::unique_lock lock(mutex_);
  if (record_.status == "running" || foreground_running_) {
    return common::fail(Error::message(std::string(kAlreadyRunning)));
  }
  foreground_running_ = true;
  return {};
}

void InstallStatusCell::end_foreground() {
  std::unique_lock lock(mutex_);
  foreground_running_ = false;
}

bool InstallStatusCell::wait_until_settled(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // Gives false only when the time runs out with a background run still going; a foreground run is
  // not waited for.
  return settled_.wait_for(lock, timeout, [&] { return poisoned_ || record_.status != "running"; });
}

void InstallStatusCell::poison() {
  std::unique_lock lock(mutex_);
  poisoned_ = true;
  settled_.notify_all();
}

std::shared_ptr<InstallStatusCell> process_install_status() {
  // Contexts share ownership with this static, so a detached thread that holds a context keeps the
  // cell alive even while the process shuts down.
  static const std::shared_ptr<InstallStatusCell> cell = std::make_shared<InstallStatusCell>();
  return cell;
}

void set_install_phase(const UpdaterContext& app, std::string_view phase, std::optional<std::string_view> version) {
  // Without a status cell the phase is dropped, so run_update_install itself does not depend on
  // one.
  if (app.install_status) app.install_status->set_phase(phase, version);
}

Status start_update_install(const UpdaterContext& app) {
  if (auto s = app.install_status->begin_background(); !s) return s;
  // The thread owns its own copy of the context (and so of the status record).
  auto started = app.start_thread([ctx = app] { update_install_thread(ctx); });
  if (!started) {
    // Takes the record out of "running"; left there, it would make every later install be refused.
    app.install_status->start_failed(started.error());
    return started;
  }
  return {};
}

Result<InstallStatus> get_update_install_status(const UpdaterContext& app) { return app.install_status->snapshot(); }

void update_install_thread(const UpdaterContext& app) {
  Result<StagedUpdate> outcome = common::fail(Error::message("update install ended without an outcome"));
  // A std::exception becomes a failed outcome, so the record still gets settled and the thread
  // ends normally.
  try {
    outcome = run_update_install(app);
  } catch (const std::exception& ex) {
    outcome = common::fail(Error::message(ex.what()));
  }
  app.install_status->finish(outcome);
}

}  // namespace pellora::kiosk::updater
