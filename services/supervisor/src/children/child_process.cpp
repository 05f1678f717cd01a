/*
 * Starts a child, connects its output to pump threads, and later stops or reaps it. spawn_child
 * builds the environment, starts the program and only then fills the record. From there on
 * record.child tells stop_child and poll_child_exit whether there is anything to do, and both
 * finish through forget_child. The record owns the write end of a stop pipe whose read end the
 * pumps hold copies of, so dropping the child also signals the pumps. Starting over a record that
 * still holds a child would overwrite its process id.
 */
#include "children/child_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "log.h"
#include "pellora/common/env.h"
#include "pellora/platform/process.h"

extern char** environ;

namespace pellora::supervisor {
using common::UniqueFd;

ChildRecord make_child_record(const ChildSpec& spec) {
  ChildRecord r;
  r.name = spec.name;
  r.args = spec.args;
  return r;
}

std::vector<std::string> current_environment() {
  std::vector<std::string> out;
  // environ itself may be null, for example after clearenv(); the result is then empty.
  for (char** e = environ; e && *e; ++e) out.emplace_back(*e);
  return out;
}

namespace {

void set_var(std::vector<std::string>& env, std::string_view name, std::string_view value) {
  std::string entry = fmt::format("{}={}", name, value);
  for (auto& e : env) {
    // The character after the name must be '=', otherwise setting PELLORA_PORT would overwrite an
    // entry such as "PELLORA_PORT_MODE=x".
    if (e.size() > name.size() && e.compare(0, name.size(), name) == 0 && e[name.size()] == '=') {
      e = std::move(entry);
      return;
    }
  }
  env.push_back(std::move(entry));
}

// Names the largest entry of an environment that was too long to start a program with:
// "environment variable {NAME} is {N} bytes long".
std::string longest_variable_text(const std::vector<std::string>& env) {
  const std::string* longest = nullptr;
  for (const auto& entry : env) {
    if (!longest || entry.size() > longest->size()) longest = &entry;
  }
  if (!longest) return "the environment is empty";
  // "PATH=/bin" is 9 bytes with '=' at 4, which gives the name PATH and 4 bytes of value. An entry
  // without '=' is reported whole as the name, with 0 bytes.
  const auto eq = longest->find('=');
  const std::string name = longest->substr(0, eq);
  const std::size_t value_size = eq == std::string::npos ? 0 : longest->size() - eq - 1;
  return fmt::format("environment variable {} is {} bytes long", name, value_size);
}

}  // namespace

std::vector<std::string> child_environment(const std::string& name, const ChildLaunch& launch,
                                           const std::optional<CoreReady>& endpoints,
                                           const std::vector<std::string>& base) {
  std::vector<std::string> env = base;
  const SupervisorPaths& p = launch.paths;
  set_var(env, "PELLORA_RUNTIME_INSTANCE_ID", launch.runtime_instance_id);
  set_var(env, "PELLORA_INSTALLATION_ID", launch.installation_id);
  set_var(env, "PELLORA_RUNTIME_DIR", p.runtime_dir.native());
  set_var(env, "PELLORA_DATA_DIR", p.data_dir.native());
  set_var(env, "PELLORA_LOG_DIR", p.log_dir.native());
  set_var(env, "PELLORA_MODE", "production");
  if (name == "core") {
    // The port settings reach the core under other names than the supervisor reads. Both are set
    // even when nothing is configured, so a PELLORA_PORT already in `base` doesn't get through.
    set_var(env, "PELLORA_PORT_MODE",
            common::env_raw_with_legacy("PELLORA_CORE_PORT_MODE").value_or("preferred_with_fallback"));
    set_var(env, "PELLORA_PORT", common::env_raw_with_legacy("PELLORA_CORE_PREFERRED_PORT").value_or("43120"));
    set_var(env, "PELLORA_CORE_READY_FILE", p.core_ready_path.native());
  }
  // Without endpoints, entries of these names in `base` pass through unchanged.
  if (endpoints) {
    set_var(env, "PELLORA_CORE_HTTP_URL", endpoints->http_url);
    set_var(env, "PELLORA_CORE_WS_URL", endpoints->ws_url);
    set_var(env, "PELLORA_CORE_URL", endpoints->ws_url + "/api/v1/hardware");
    set_var(env, "PELLORA_CORE_VISION_WS", endpoints->ws_url + "/ws/vision");
    set_var(env, "VITE_PELLORA_API_URL", endpoints->http_url + "/api/v1");
    set_var(env, "VITE_PELLORA_WS_URL", endpoints->ws_url + "/ws");
  }
  return env;
}

Status spawn_child(ChildRecord& record, const ChildLaunch& launch, const std::optional<CoreReady>& endpoints) {
  if (record.args.empty()) return fail(SupervisorError::message(fmt::format("{} command is empty", record.name)));
  auto start_error = [&](const SupervisorError& err) {
    return fail(SupervisorError::message(fmt::format("failed to start {}: {}", record.name, err.text)));
  };

  std::vector<std::string> env = child_environment(record.name, launch, endpoints, current_environment());
  const char* path_env = std::getenv("PATH");
  // Looked up in the supervisor's own PATH. The result is only the file to run; the child still
  // gets args as configured, with the first one unresolved.
  auto program = platform::find_program(record.args.front(), path_env ? path_env : "/usr/local/bin:/usr/bin:/bin");
  if (!program) return start_error(program.error());

  platform::ProcessSpec spec{std::move(*program), record.args, std::move(env)};
  platform::AdmitFn admit;
  // Without a keeper `admit` stays empty and the group is not registered anywhere.
  if (launch.keeper) admit = [keeper = launch.keeper](pid_t pgid) { return keeper->add_group(pgid); };
  auto started = platform::spawn_process(spec, admit);
  if (!started) {
    // A refusal by the keeper is passed on as it is, without the "failed to start" prefix.
    if (started.error().stage == platform::SpawnFailure::Stage::Admit) return fail(started.error().error);
    // E2BIG means that arguments and environment together are too large, so the message names the
    // biggest variable. It reads spec.envp because `env` has been moved from.
    if (started.error().os_error == E2BIG) {
      return start_error(SupervisorError::message(
          fmt::format("{}: {}", started.error().error.text, longest_variable_text(spec.envp))));
    }
    return start_error(started.error().error);
  }

  const auto pid = static_cast<std::uint32_t>(started->pid);
  LogSettings settings = log_settings_from_env();
  // Without a stop pipe the pumps end only at the end of their streams, as before it existed.
  int stop_fds[2] = {-1, -1};
  (void)::pipe2(stop_fds, O_CLOEXEC);
  // Close-on-exec matters for the write end: a copy inherited by another child would keep the pipe
  // open after the record closes its own.
  UniqueFd stop_read(stop_fds[0]), stop_write(stop_fds[1]);
  // Each pump gets a descriptor of its own, since stop_read closes when this function returns. If
  // the pipe could not be made, the copy is empty.
  auto stop_copy = [&] { return stop_read ? UniqueFd(::fcntl(stop_read.get(), F_DUPFD_CLOEXEC, 0)) : UniqueFd(); };
  start_pump_thread(PumpTarget{launch.paths.log_dir, record.name, "stdout", launch.runtime_instance_id, pid, settings},
                    started->stdout_fd.release(), stop_copy());
  start_pump_thread(PumpTarget{launch.paths.log_dir, record.name, "stderr", launch.runtime_instance_id, pid, settings},
                    started->stderr_fd.release(), stop_copy());

  // Moving the write end into the record ties the stop signal to the child's lifetime: resetting
  // record.child closes it.
  record.child = RunningChild{started->pid, platform::open_exit_notifier(started->pid), std::move(stop_write),
                              launch.keeper};
  record.started_at = launch.wall();
  record.last_exit_code.reset();
  if (record.name != "core") record.last_healthy_at = launch.wall();
  return {};
}

namespace {

// After the child and its group have ended: the keeper lets go of the group (its id may be reused
// from now on) and the pumps are told to finish.
void forget_child(ChildRecord& record) {
  // The keeper goes first, because the reset destroys the pid and keeper pointer this call needs.
  if (record.child->keeper) (void)record.child->keeper->remove_group(record.child->pid);
  record.child.reset();
}

}  // namespace

void stop_child(ChildRecord& record, std::chrono::milliseconds grace) {
  if (!record.child) return;
  // The pid doubles as the group's id. The keeper must hold the group until it has ended, so
  // forget_child comes after.
  platform::terminate_process_group(record.child->pid, grace);
  forget_child(record);
}

Result<std::optional<int>> poll_child_exit(ChildRecord& record) {
  if (!record.child) return std::optional<int>{};
  auto r = platform::reap_and_end_group(record.child->pid);
  if (!r) return fail(r.error());
  // Tests whether there is an exit code, not its value: a child that ended with 0 is forgotten
  // too, while an empty result means it still runs.
  if (*r) forget_child(record);
  return *r;
}

}  // namespace pellora::supervisor
