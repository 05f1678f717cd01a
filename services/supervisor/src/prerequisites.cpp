#include "prerequisites.h"

#include <cstdio>

#include <fmt/format.h>

#include "pellora/platform/runtime_prerequisites.h"

namespace pellora::supervisor {

Status check_vc_runtime() {
  if (platform::probe_cpp_runtime().installed) return {};
  return fail(SupervisorError::message(
      fmt::format("Microsoft Visual C++ Redistributable x64 is required. Install it from {}", kVcRedistDownloadUrl)));
}

void show_vc_runtime_missing_dialog() {
  // Without a dialog toolkit the question goes to standard error and is answered "No".
  std::fprintf(stderr, "Pellora kann nicht starten, weil die Microsoft Visual C++ Runtime fehlt.\n");
}

}  // namespace pellora::supervisor
