/*
 * Brings the core from spawn to ready in two stages, first its ready file and then its health
 * check, both under one deadline. The ChildRecord carries what is learned, and each snapshot taken
 * from it is put into the shared state before runtime.json is written.
 */
#include "children/core_start.h"

#include <cstdio>

#include <fmt/format.h>

#include "pellora/common/atomic_file.h"
#include "pellora/common/http_client.h"

namespace pellora::supervisor {

Result<CoreReady> start_core_and_wait(ChildRecord& core, const ChildLaunch& launch, RuntimeState& state,
                                      std::uint64_t timeout_seconds, const Clocks& clocks) {
  const SupervisorPaths& paths = launch.paths;
  std::error_code ignored;
  // Must come before the spawn, or the loop below could take an earlier run's addresses for the
  // new core's.
  std::filesystem::remove(paths.core_ready_path, ignored);

  if (auto s = spawn_child(core, launch, std::nullopt); !s) return fail(s.error());
  set_service_status(state, "core", service_snapshot(core, ServiceState::Starting));
  if (auto s = write_runtime_json(state, paths.runtime_json_path, clocks.wall()); !s) return fail(s.error());

  const MonoTime start = clocks.mono();
  const auto timeout = saturating_seconds(timeout_seconds);
  CoreReady ready;
  for (;;) {
    // Checked only between rounds, so a request under way is not cut short by it; a timeout of 0
    // fails before the first look.
    if (clocks.mono() - start >= timeout) {
      return fail(SupervisorError::message("core did not become ready before timeout"));
    }
    if (!common::path_exists(paths.core_ready_path)) {
      clocks.sleep(kReadyPollInterval);
      continue;
    }
    auto text = common::read_file_utf8(paths.core_ready_path);
    if (!text) return fail(text.error());
    auto parsed = parse_core_ready(*text);
    if (!parsed) return fail(parsed.error());
    ready = std::move(*parsed);

    common::HttpOptions options;
    // A status such as 503 has to come back as an answer, so that the loop can sleep and ask
    // again.
    options.error_statuses_fail = false;
    auto answer = common::http_get(ready.http_url + "/api/v1/health", options);
    if (!answer) return fail(answer.error());
    if (answer->status >= 200 && answer->status <= 299) break;
    clocks.sleep(kReadyPollInterval);
  }

  // A differing pid is only reported; the record keeps its own child and the start goes on.
  if (core.child && static_cast<std::uint32_t>(core.child->pid) != ready.pid) {
    std::fprintf(stderr, "core ready pid %u differs from supervised pid %d\n", ready.pid, core.child->pid);
  }
  core.version = ready.version;
  core.port = ready.port;
  core.http_url = ready.http_url;
  core.ws_url = ready.ws_url;
  core.last_healthy_at = clocks.wall();
  set_service_status(state, "core", service_snapshot(core, ServiceState::Ready));
  if (auto s = write_runtime_json(state, paths.runtime_json_path, clocks.wall()); !s) return fail(s.error());
  return ready;
}

}  // namespace pellora::supervisor
