/*
 * Checks for the C++ runtime and, when it is missing, asks the user whether to open its download
 * address. The check only builds the error; showing the dialog is a separate call that the caller
 * makes. Asking and opening go through RuntimeDialogHooks, so either can be replaced.
 */
#include "startup/prerequisites.h"

#include <fmt/format.h>

#include "log.h"
#include "pellora/platform/open_url.h"
#include "pellora/platform/runtime_prerequisites.h"

namespace pellora::supervisor {

Status check_vc_runtime() {
  if (platform::probe_cpp_runtime().installed) return {};
  return fail(SupervisorError::message(
      fmt::format("Microsoft Visual C++ Redistributable x64 is required. Install it from {}", kVcRedistDownloadUrl)));
}

void show_vc_runtime_missing_dialog() { show_vc_runtime_missing_dialog(RuntimeDialogHooks{}); }

void show_vc_runtime_missing_dialog(const RuntimeDialogHooks& hooks) {
  platform::YesNoQuestion question;
  question.caption = "Pellora kann nicht starten";
  question.text = fmt::format(
      "Pellora kann nicht starten, weil die Microsoft Visual C++ Runtime fehlt.\n\n"
      "Bitte installiere das Microsoft Visual C++ Redistributable x64 und starte Pellora danach erneut.\n\n"
      "Download jetzt öffnen?\n\n{}",
      kVcRedistDownloadUrl);
  question.yes_label = "Ja";
  question.no_label = "Nein";

  // ask must hold a function, because calling an empty std::function throws. No and NoDisplay
  // return here, so only Yes reaches the opening below.
  switch (hooks.ask(question)) {
    case platform::DialogAnswer::No: return;
    case platform::DialogAnswer::NoDisplay:
      log_event("stderr", "warn", "Visual C++ Runtime dialog not shown (no display); answered No");
      return;
    case platform::DialogAnswer::Yes: break;
  }
  Status opened = hooks.open_url ? hooks.open_url(kVcRedistDownloadUrl)
                                 : platform::open_with_system_handler(kVcRedistDownloadUrl);
  // A failure ends in the log: the function returns nothing, and the user has already answered.
  if (!opened) {
    log_event("stderr", "error",
              fmt::format("failed to open Visual C++ Runtime download URL: {}", kVcRedistDownloadUrl));
  }
}

}  // namespace pellora::supervisor
