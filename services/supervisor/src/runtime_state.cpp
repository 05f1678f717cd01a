/*
 * Turns child records into status objects, collects them in one RuntimeState and writes that as
 * JSON to disk. A caller takes a snapshot of a record, stores it under its service name and then
 * writes the whole state; changing a status here does not write the file by itself. Nothing in
 * these functions takes a lock, so a state shared between threads would need one outside.
 */
#include "runtime_state.h"

#include <unistd.h>

#include "pellora/common/atomic_file.h"

namespace pellora::supervisor {
namespace fs = std::filesystem;
using common::OrderedJson;

std::string_view service_state_name(ServiceState state) {
  switch (state) {
    case ServiceState::Stopped: return "STOPPED";
    case ServiceState::Starting: return "STARTING";
    case ServiceState::Ready: return "READY";
    case ServiceState::Degraded: return "DEGRADED";
    case ServiceState::Unhealthy: return "UNHEALTHY";
    case ServiceState::Restarting: return "RESTARTING";
    case ServiceState::Failed: return "FAILED";
    case ServiceState::Stopping: return "STOPPING";
  }
  // Reached only by a value outside the enum. The switch has no default label, so a compiler can
  // warn when a new state lacks a case.
  return "STOPPED";
}

RuntimeState make_runtime_state(std::string installation_id, std::string runtime_instance_id, WallTime now) {
  RuntimeState s;
  s.installation_id = std::move(installation_id);
  s.runtime_instance_id = std::move(runtime_instance_id);
  s.supervisor_pid = static_cast<std::uint32_t>(::getpid());
  s.written_at = now;
  return s;
}

ServiceStatus service_snapshot(const ChildRecord& r, ServiceState status) {
  ServiceStatus s;
  // Without a running child the pid stays unset, while the other fields still carry what the
  // record last held, such as the exit code.
  if (r.child) s.pid = static_cast<std::uint32_t>(r.child->pid);
  s.status = status;
  s.started_at = r.started_at;
  s.version = r.version;
  s.port = r.port;
  s.http_url = r.http_url;
  s.ws_url = r.ws_url;
  s.last_exit_code = r.last_exit_code;
  s.restart_count = r.restart_count;
  s.last_healthy_at = r.last_healthy_at;
  return s;
}

void set_service_status(RuntimeState& state, std::string_view service, ServiceStatus snapshot) {
  // The whole object is replaced, so a pid that the new snapshot lacks does not survive from the
  // old one.
  if (service == "core") state.core = std::move(snapshot);
  else if (service == "agent") state.agent = std::move(snapshot);
  else if (service == "vision") state.vision = std::move(snapshot);
  else if (service == "ui") state.ui = std::move(snapshot);
}

void mark_all_stopping(RuntimeState& state) {
  // The list holds pointers because a list of the objects themselves would hold copies and leave
  // the state unchanged.
  for (ServiceStatus* s : {&state.core, &state.agent, &state.vision, &state.ui}) s->status = ServiceState::Stopping;
}

namespace {

template <typename T>
OrderedJson or_null(const std::optional<T>& v) {
  // An unset value becomes an explicit null, so its key is still present in the file.
  return v ? OrderedJson(*v) : OrderedJson(nullptr);
}

OrderedJson time_or_null(const std::optional<WallTime>& t) {
  return t ? OrderedJson(common::format_rfc3339(*t, common::UtcSuffix::Z)) : OrderedJson(nullptr);
}

OrderedJson service_json(const ServiceStatus& s) {
  // Keys keep the order in which they are inserted, so moving a line here changes the file's
  // layout.
  OrderedJson j = OrderedJson::object();
  j["pid"] = or_null(s.pid);
  j["status"] = std::string(service_state_name(s.status));
  j["startedAt"] = time_or_null(s.started_at);
  j["version"] = or_null(s.version);
  j["port"] = or_null(s.port);
  j["httpUrl"] = or_null(s.http_url);
  j["wsUrl"] = or_null(s.ws_url);
  j["lastExitCode"] = or_null(s.last_exit_code);
  j["restartCount"] = s.restart_count;
  j["lastHealthyAt"] = time_or_null(s.last_healthy_at);
  return j;
}

}  // namespace

std::string runtime_state_text(const RuntimeState& state) {
  OrderedJson j = OrderedJson::object();
  j["schemaVersion"] = state.schema_version;
  j["installationId"] = state.installation_id;
  j["runtimeInstanceId"] = state.runtime_instance_id;
  j["supervisorPid"] = state.supervisor_pid;
  j["supervisorVersion"] = state.supervisor_version;
  j["writtenAt"] = common::format_rfc3339(state.written_at, common::UtcSuffix::Z);
  j["core"] = service_json(state.core);
  j["agent"] = service_json(state.agent);
  j["vision"] = service_json(state.vision);
  j["ui"] = service_json(state.ui);
  return j.dump(2) + "\n";  // throws on text that is not UTF-8; the tree is two levels deep
}

Status write_runtime_json(RuntimeState& state, const fs::path& path, WallTime now) {
  // Set before the text is built so that the file carries this time; it stays changed in `state`
  // even when a later step fails.
  state.written_at = now;
  // A bare file name has an empty parent path, and then there is no folder to create.
  if (fs::path dir = path.parent_path(); !dir.empty()) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
      return fail(SupervisorError::io(fmt::format("{}: {}", dir.string(), SupervisorError::from_error_code(ec).text)));
  }
  std::string text;
  // Building the text can throw; catching that here returns an error before the file on disk is
  // touched.
  try {
    text = runtime_state_text(state);
  } catch (const std::exception& ex) {
    return fail(SupervisorError::json(ex.what()));
  }
  fs::path tmp = path;
  // Only the extension is swapped, so the temporary file is in the target's folder and the rename
  // stays within one file system.
  tmp.replace_extension("tmp");
  return common::write_file_atomic(path, text, tmp);
}

}  // namespace pellora::supervisor
