// Hands a restart over to the supervisor: a request file in the install root's runtime folder, then a
// bounded wait for the supervisor to carry it out or refuse it.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "pellora/common/atomic_file.h"
#include "pellora/common/error.h"
#include "pellora/common/json_strict.h"
#include "pellora/common/time_format.h"

namespace pellora::kiosk {

inline constexpr char kRestartTimeoutText[] =
    "Supervisor hat die Neustart-Anforderung nicht innerhalb von 10 Sekunden uebernommen.";
inline constexpr char kRestartRefusedText[] = "Supervisor konnte die Neustart-Anforderung nicht uebernehmen.";

// How the wait runs; tests shorten it or drive it with their own clock.
struct RestartWait {
  std::chrono::milliseconds interval{250};
  std::chrono::milliseconds limit{10'000};
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
  std::function<void(std::chrono::milliseconds)> sleep = [](std::chrono::milliseconds d) {
    std::this_thread::sleep_for(d);
  };
  // Whether a file is there (its metadata can be read).
  std::function<bool(const std::filesystem::path&)> file_exists = common::path_exists;
};

// The request record: requestedAt (whole seconds since 1970 as text, "0" before 1970), reason "update",
// targetVersion (currentVersion of <root>/current.json, null when that cannot be read).
common::OrderedJson restart_request_record(const std::filesystem::path& install_root, common::WallTime now);

// Removes a refusal left from an earlier request, writes <root>/runtime/restart-request.json through
// restart-request.tmp, then checks at once and after every `interval`: time limit reached -> the
// time-out text; restart-request.failed.json present -> the refusal text; request gone -> success,
// unless the refusal appeared meanwhile (the supervisor renames a refused request in one step).
// The request is never withdrawn. Other errors: the operating system's text naming the path.
common::Status hand_off_restart(const std::filesystem::path& install_root, common::WallTime now,
                                const RestartWait& wait = {});

}  // namespace pellora::kiosk
