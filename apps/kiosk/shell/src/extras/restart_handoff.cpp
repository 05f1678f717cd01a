#include "restart_handoff.h"

#include <optional>
#include <system_error>
#include <thread>

#include "json_file.h"
#include "pellora/common/atomic_file.h"
#include "record_shape.h"

namespace pellora::kiosk {
namespace fs = std::filesystem;
using common::Error;
using common::fail;

namespace {

// currentVersion of current.json, when the file reads as a CurrentInstall record.
std::optional<std::string> current_version(const fs::path& current_json) {
  auto text = common::read_file_utf8(current_json);
  if (!text) return std::nullopt;
  auto value = common::parse_json_strict(*text);
  if (!value) return std::nullopt;
  common::RecordReader outer(*value, "struct CurrentInstall", *text);
  auto object = record_as_object(*value, {"currentVersion", "previousVersion"}, outer);
  if (!object) return std::nullopt;
  common::RecordReader r(*object, "struct CurrentInstall", *text);
  auto version = r.required_string("currentVersion");
  if (!version || !r.optional_string("previousVersion")) return std::nullopt;
  return *version;
}

Error path_error(const fs::path& path, const std::error_code& ec) {
  return Error::io(fmt::format("{}: {}", path.string(), Error::from_error_code(ec).text));
}

}  // namespace

common::OrderedJson restart_request_record(const fs::path& install_root, common::WallTime now) {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  common::OrderedJson record;
  record["requestedAt"] = seconds > 0 ? std::to_string(seconds) : std::string("0");
  record["reason"] = "update";
  auto version = current_version(install_root / "current.json");
  record["targetVersion"] = version ? common::OrderedJson(*version) : common::OrderedJson(nullptr);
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

  if (auto s = write_json_file(request, restart_request_record(install_root, now)); !s) return s;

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

}  // namespace pellora::kiosk
