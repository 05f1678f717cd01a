#include "startup/supervisor_main.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>

#include <fmt/format.h>

#include "log.h"
#include "pellora/common/atomic_file.h"
#include "pellora/common/uuid.h"
#include "startup/env_files.h"
#include "startup/installation_id.h"
#include "startup/interrupted_update.h"
#include "startup/locked_startup.h"
#include "startup/prerequisites.h"

namespace pellora::supervisor {
namespace fs = std::filesystem;

Status report_running_instance(const fs::path& runtime_json_path) {
  if (!common::path_exists(runtime_json_path)) return {};
  auto text = common::read_file_utf8(runtime_json_path);
  if (!text) return fail(text.error());
  std::string out = *text + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  return {};
}

SupervisorError signal_handler_error(const SupervisorError& err) {
  return SupervisorError::message(fmt::format("failed to install signal handler: {}", err.text));
}

namespace {

// Set when supervisor_main returns: an exit() before that comes from elsewhere (a library giving up).
std::atomic<bool> g_main_returned{false};

void say_why(const std::string& why) {
  std::string line = fmt::format("pellora-supervisor failed: {}", why);
  log_event("stderr", "error", line);
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

// Ends the process by the signal's default action after one line on standard error (only
// async-signal-safe calls); a core file is still written where the signal makes one.
void on_fatal_signal(int sig) {
  char line[96] = "pellora-supervisor failed: ended by signal ";
  const char* name = sigabbrev_np(sig);
  std::strncat(line, name ? name : "?", 16);
  std::strncat(line, "\n", 2);
  (void)!::write(STDERR_FILENO, line, std::strlen(line));
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Whatever ends the supervisor says so in one line: an exception nobody caught, a fatal signal (a
// crash, or a write to a pipe or socket whose reader has gone), or exit() called by a library.
void report_every_ending() {
  std::set_terminate([] {
    std::string what = "uncaught exception";
    if (auto current = std::current_exception()) {
      try {
        std::rethrow_exception(current);
      } catch (const std::exception& e) {
        what = fmt::format("uncaught exception: {}", e.what());
      } catch (...) {
      }
    }
    say_why(what);
    ::signal(SIGABRT, SIG_DFL);  // said already
    std::abort();
  });
  std::atexit([] {
    if (!g_main_returned) say_why("exit() was called by a library before start-up or supervision finished");
  });
  struct sigaction sa {};
  sa.sa_handler = on_fatal_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;
  for (int sig : {SIGABRT, SIGPIPE}) ::sigaction(sig, &sa, nullptr);
#ifndef __SANITIZE_ADDRESS__
  // The sanitizer's own report says more about a crash: its handlers stay in the test build.
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) ::sigaction(sig, &sa, nullptr);
#endif
}

// Creates one of the three folders; `setting` names the variable that can set it.
Status create_folder(const fs::path& dir, const char* setting) {
  if (dir.empty()) {
    return fail(SupervisorError::message(fmt::format(
        "{} is set but empty: name a folder, or unset it to use the default", folder_setting_name(setting))));
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec)
    return fail(SupervisorError::io(fmt::format("{}: {}", dir.string(), SupervisorError::from_error_code(ec).text)));
  return {};
}

// Start-up steps 2 to 18. Returns the exit code of a run that ends normally.
Result<int> run(const ProgressSender& progress, ProgressReceiver receiver) {
  bootstrap_progress(progress, "Konfiguration wird geladen", 3);
  // The environment files are loaded (setenv) before the splash thread starts: its X display
  // connection reads the environment (DISPLAY and more), and a read of the environment while
  // another thread changes it can crash the process.
  auto loaded = load_env_files(false);
  std::thread(bootstrap_thread_start, std::move(receiver)).detach();
  if (!loaded) return fail(loaded.error());

  bootstrap_progress(progress, "Portable Pfade werden ermittelt", 6);
  StartupState state;
  state.paths = resolve_supervisor_paths();
  const SupervisorPaths& paths = state.paths;

  bootstrap_progress(progress, "Runtime-Ordner wird angelegt", 9);
  if (auto s = create_folder(paths.runtime_dir, "PELLORA_RUNTIME_DIR"); !s) return fail(s.error());
  bootstrap_progress(progress, "Datenordner wird angelegt", 11);
  if (auto s = create_folder(paths.data_dir, "PELLORA_DATA_DIR"); !s) return fail(s.error());
  bootstrap_progress(progress, "Log-Ordner wird angelegt", 13);
  if (auto s = create_folder(paths.log_dir, "PELLORA_LOG_DIR"); !s) return fail(s.error());

  set_log_dir(paths.log_dir);
  rotate_oversized_logs(paths.log_dir, log_settings_from_env());
  log_event("stdout", "info", "pellora-supervisor starting");

  bootstrap_progress(progress, "Installations-ID wird geprueft", 15);
  auto id = load_or_create_installation_id(paths.installation_id_path);
  if (!id) return fail(id.error());
  state.installation_id = std::move(*id);

  bootstrap_progress(progress, "Single-Instance-Lock wird geprueft", 17);
  auto lock = platform::acquire_instance_lock(paths.lock_path);
  if (!lock) return fail(lock.error());
  if (!lock->has_value()) {
    if (auto s = report_running_instance(paths.runtime_json_path); !s) return fail(s.error());
    bootstrap_finish(progress, "Pellora laeuft bereits.");
    return 0;
  }
  state.lock = std::move(*lock);
  // Nothing runs on an installation that an interrupted update left half-written.
  if (auto s = settle_interrupted_update(paths); !s) return fail(s.error());
  state.runtime_instance_id = common::new_uuid_v4_string();

  bootstrap_progress(progress, "Windows-Voraussetzungen werden geprüft", 19);
  if (auto s = check_vc_runtime(); !s) {
    bootstrap_finish(progress, "Windows-Voraussetzung fehlt.");
    show_vc_runtime_missing_dialog();
    return fail(s.error());
  }

  return supervise(state, progress);
}

}  // namespace

int supervisor_main() {
  report_every_ending();
  auto [sender, receiver] = make_progress_channel();

  Result<int> result = 0;
  try {
    result = run(sender, std::move(receiver));  // everything start-up built is released when run() returns
  } catch (const std::exception& e) {
    result = fail(SupervisorError::message(fmt::format("unexpected exception: {}", e.what())));
  }
  g_main_returned = true;
  if (result) return *result;

  std::string line = fmt::format("pellora-supervisor failed: {}", result.error().text);
  log_event("stderr", "error", line);
  { ProgressSender closing = std::move(sender); }  // close the splash
  std::fprintf(stderr, "%s\n", line.c_str());
  return 1;
}

}  // namespace pellora::supervisor
