// The loop's look at the request files: restart, shutdown and apply-update, in that order.
#include "requests/request_handlers.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <optional>

#include "children/core_start.h"
#include "requests/apply_update_request.h"
#include "requests/request_files.h"
#include "startup/env_files.h"

namespace pellora::supervisor {

namespace {

void notice(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

Status write_state(Supervision& s) {
  return write_runtime_json(s.state, s.launch.paths.runtime_json_path, s.clocks.wall());
}

ServiceStatus& status_of(RuntimeState& state, std::string_view name) {
  if (name == "agent") return state.agent;
  if (name == "vision") return state.vision;
  if (name == "ui") return state.ui;
  return state.core;
}

void remove_request(const Supervision& s, const std::filesystem::path& path) {
  if (s.remove_request) {
    s.remove_request(path);
  } else {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
}

// The file standing at `path` (a link is taken as itself); none when nothing can be found there.
std::optional<RequestFileId> file_id(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return RequestFileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                       static_cast<std::int64_t>(st.st_mtim.tv_sec), static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

void stop_in_order(Supervision& s) {
  for (auto* slot : {&s.children.ui, &s.children.vision, &s.children.agent}) {
    if (*slot) stop_child(**slot, s.launch.stop_grace);
  }
  stop_child(s.children.core, s.launch.stop_grace);
}

}  // namespace

Result<CoreReady> handle_restart_request(Supervision& s) {
  auto request = read_restart_request(s.launch.paths.restart_request_path);
  if (!request) return fail(request.error());
  notice(restart_notice(*request));

  // The environment is read again below. Only this thread changes it, and no child or pump thread
  // reads it then; the start-up window's thread reads it through its X connection until it ends, a
  // moment after start-up. A request that comes sooner waits for that before anything is stopped.
  if (s.progress && !s.progress->wait_for_window_end(s.startup_window_end_wait)) {
    return fail(SupervisorError::message("the start-up window is still open; nothing was stopped"));
  }

  mark_all_stopping(s.state);
  if (auto w = write_state(s); !w) return fail(w.error());
  stop_in_order(s);

  // Until the new core is ready, a failure leaves it to the loop, which takes it up as after a crash.
  auto leave_core_to_loop = [&s](SupervisorError err) {
    s.core_failed_in_restart = true;
    return fail(std::move(err));
  };
  if (auto l = load_env_files(true); !l) return leave_core_to_loop(l.error());
  s.config = supervisor_config_from_env();
  s.children = make_child_slots(s.config);

  if (s.progress) bootstrap_progress(*s.progress, "Update-Neustart: Core wird gestartet", 45);
  auto ready = start_core_and_wait(s.children.core, s.launch, s.state, s.config.core_startup_timeout_seconds, s.clocks);
  if (!ready) return leave_core_to_loop(ready.error());
  s.core_endpoints = *ready;
  if (auto st = start_optional_children(s); !st) return fail(st.error());
  return *ready;
}

Status handle_shutdown_request(Supervision& s) {
  auto request = read_shutdown_request(s.launch.paths.shutdown_request_path);
  if (!request) return fail(request.error());
  notice(shutdown_notice(*request));

  mark_all_stopping(s.state);
  if (auto w = write_state(s); !w) return fail(w.error());
  struct Step {
    std::optional<ChildRecord>* slot;
    const char* name;
  };
  for (auto [slot, name] : {Step{&s.children.ui, "ui"}, Step{&s.children.vision, "vision"},
                            Step{&s.children.agent, "agent"}, Step{nullptr, "core"}}) {
    if (slot == nullptr) {
      stop_child(s.children.core, s.launch.stop_grace);
    } else if (*slot) {
      stop_child(**slot, s.launch.stop_grace);
    }
    status_of(s.state, name).status = ServiceState::Stopped;
    if (auto w = write_state(s); !w) return fail(w.error());
  }
  return {};
}

Result<LoopDecision> handle_requests(Supervision& s) {
  const SupervisorPaths& paths = s.launch.paths;

  if (request_present(paths.restart_request_path) &&
      !(s.kept_restart_request && s.kept_restart_request == file_id(paths.restart_request_path))) {
    s.kept_restart_request.reset();
    if (auto ready = handle_restart_request(s)) {
      // It was carried out, whether or not it can be removed. One left in place would restart
      // everything again on every pass: it is remembered instead.
      remove_request(s, paths.restart_request_path);
      if (request_present(paths.restart_request_path)) {
        s.kept_restart_request = file_id(paths.restart_request_path);
      }
    } else {
      notice("runtime restart request failed: " + ready.error().text);
      move_to_failed(paths.restart_request_path);
    }
  }

  if (request_present(paths.shutdown_request_path)) {
    if (auto done = handle_shutdown_request(s)) {
      remove_request(s, paths.shutdown_request_path);
      return LoopDecision::ExitSuccess;
    } else {
      notice("runtime shutdown request failed: " + done.error().text);
      move_to_failed(paths.shutdown_request_path);
    }
  }

  if (request_present(paths.apply_update_request_path)) {
    if (auto started = handle_apply_update_request(paths)) {
      if (auto st = stop_all_children(s); !st) return fail(st.error());
      return LoopDecision::ExitSuccess;
    } else {
      notice("apply update request failed: " + started.error().text);
      move_to_failed(paths.apply_update_request_path);
    }
  }
  return LoopDecision::Continue;
}

}  // namespace pellora::supervisor
