#include "updater/restart_handoff.h"

#include <system_error>

#include <fmt/format.h>

#include "pellora/common/atomic_file.h"
#include "updater/current_install.h"
#include "updater/json_file.h"

namespace pellora::kiosk::updater {
using common::fail;

namespace {

Error path_error(const fs::path& path, const std::error_code& ec) {
  return Error::io(fmt::format("{}: {}", path.string(), Error::from_error_code(ec).text));
}

}  // namespace

common::OrderedJson restart_request_record(const fs::path& install_root, common::WallTime now) {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  common::OrderedJson record;
  record["requestedAt"] = seconds > 0 ? std::to_string(seconds) : std::string("0");
  record["reason"] = "update";
  auto current = read_current_install(install_root / kCurrentInstallFile);
  record["targetVersion"] = current ? common::OrderedJson(current->currentVersion) : common::OrderedJson(nullptr);
  return record;
}

common::Status hand_off_restart(const fs::path& install_root, common::WallTime now, const RestartWait& wait) {
  const fs::path runtime = install_root / "runtime";
  const fs::path request = runtime / "restart-request.json";
  const fs::path refused = runtime / "restart-request.failed.json";

  // A refusal file says nothing about which request it refused: one left from an earlier request
  // would make this one look refused at once.
  std::error_code ec;
  fs::remove(refused, ec);
  if (ec) return fail(path_error(refused, ec));

  if (auto s = write_json_atomic(request, restart_request_record(install_root, now)); !s) return s;

  const auto start = wait.now();
  for (;;) {
    if (wait.now() - start >= wait.limit) return fail(Error::message(kRestartTimeoutText));
    if (wait.file_exists(refused)) return fail(Error::message(kRestartRefusedText));
    if (!wait.file_exists(request)) {
      // Gone since the check above may mean refused since then: look once more.
      if (wait.file_exists(refused)) return fail(Error::message(kRestartRefusedText));
      return {};
    }
    wait.sleep(wait.interval);
  }
}

}  // namespace pellora::kiosk::updater
