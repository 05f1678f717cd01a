/*
 * Runs the part of start-up from the process group to the supervision loop, reporting progress to
 * the splash as it goes. The first failing step returns its error, and what was built so far is
 * released on the way out. The parts meet in one Supervision object, which the core start, the
 * optional children and the loop work on.
 */
#include "startup/locked_startup.h"

#include "children/child_config.h"
#include "children/core_start.h"
#include "children/supervision_loop.h"
#include "log.h"
#include "migrations/run_migrations.h"
#include "pellora/platform/child_keeper.h"
#include "startup/vision_models.h"

namespace pellora::supervisor {

Result<int> supervise(StartupState& state, const ProgressSender& progress) {
  bootstrap_progress(progress, "Prozessgruppe wird vorbereitet", 21);
  // Destroyed last of what this function builds: ending it kills every child group still held.
  auto keeper = platform::ChildKeeper::start("PELLORA_RUNTIME_INSTANCE_ID=" + state.runtime_instance_id);
  if (!keeper) return fail(keeper.error());

  bootstrap_progress(progress, "Startbefehle werden geladen", 23);
  SupervisorConfig config = supervisor_config_from_env();

  bootstrap_progress(progress, "Vision-Modelle werden geprueft", 25);
  if (auto s = provision_vision_models(state.paths, progress); !s) return fail(s.error());

  bootstrap_progress(progress, "Datenbankpfad wird geprueft", 37);
  if (auto s = run_migrations(state.paths.data_dir, progress); !s) {
    bootstrap_finish(progress, "Datenbank-Migration fehlgeschlagen.");
    return fail(s.error());
  }

  bootstrap_progress(progress, "Shutdown-Handler wird registriert", 38);
  state.shutdown_flag = platform::make_shutdown_flag();
  // The handler is in place before the core is started, so a stop request during the wait for the
  // core already has a flag to set.
  if (auto s = platform::install_stop_handler(state.shutdown_flag); !s) return fail(signal_handler_error(s.error()));

  bootstrap_progress(progress, "Runtime-Status wird geschrieben", 41);
  Supervision sup;
  // Keeper, lock and progress are lent by address: the keeper is declared before sup and so
  // outlives it, and the other two belong to the caller.
  sup.launch = ChildLaunch{state.paths, state.runtime_instance_id, state.installation_id, &*keeper};
  sup.launch.wall = sup.clocks.wall;
  sup.config = std::move(config);
  sup.shutdown_flag = state.shutdown_flag;
  sup.lock = &state.lock;
  sup.progress = &progress;
  sup.state = make_runtime_state(state.installation_id, state.runtime_instance_id, sup.clocks.wall());
  if (auto s = write_runtime_json(sup.state, state.paths.runtime_json_path, sup.clocks.wall()); !s) {
    return fail(s.error());
  }
  // The slots are built from sup.config, so the configuration must have been moved in first.
  sup.children = make_child_slots(sup.config);

  bootstrap_progress(progress, "Core wird gestartet", 45);
  auto ready = start_core_and_wait(sup.children.core, sup.launch, sup.state, sup.config.core_startup_timeout_seconds,
                                   sup.clocks);
  if (!ready) return fail(ready.error());
  sup.core_endpoints = std::move(*ready);
  bootstrap_progress(progress, "Core ist bereit", 62);

  if (auto s = start_optional_children(sup); !s) return fail(s.error());

  bootstrap_finish(progress, "Pellora ist bereit.");
  return run_supervision_loop(sup);
}

}  // namespace pellora::supervisor
