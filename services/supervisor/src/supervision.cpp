/*
 * Runs the start-up steps in a fixed order, sends a progress text with a rising number ahead of
 * each, and stops at the first step that fails with that step's error.
 */
#include "supervision.h"

#include "log.h"
#include "migrations.h"
#include "vision_models.h"

namespace pellora::supervisor {

Result<int> supervise(StartupState& state, const ProgressSender& progress) {
  bootstrap_progress(progress, "Prozessgruppe wird vorbereitet", 21);
  bootstrap_progress(progress, "Startbefehle werden geladen", 23);

  bootstrap_progress(progress, "Vision-Modelle werden geprueft", 25);
  if (auto s = provision_vision_models(state.paths, progress); !s) return fail(s.error());

  bootstrap_progress(progress, "Datenbankpfad wird geprueft", 37);
  // A failed migration also sends a closing text through bootstrap_finish before its error is
  // returned.
  if (auto s = run_migrations(state.paths.data_dir, progress); !s) {
    bootstrap_finish(progress, "Datenbank-Migration fehlgeschlagen.");
    return fail(s.error());
  }

  bootstrap_progress(progress, "Shutdown-Handler wird registriert", 38);
  // The flag has to exist before the handler is installed, since the handler is handed it.
  state.shutdown_flag = platform::make_shutdown_flag();
  if (auto s = platform::install_stop_handler(state.shutdown_flag); !s) return fail(signal_handler_error(s.error()));

  bootstrap_progress(progress, "Runtime-Status wird geschrieben", 41);
  return fail(SupervisorError::message("starting the core and its children is not built into this supervisor yet"));
}

}  // namespace pellora::supervisor
