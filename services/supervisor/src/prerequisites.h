// The C++ runtime prerequisite of the native programs, checked at start-up.
#pragma once

#include "supervisor_error.h"

namespace pellora::supervisor {

// The vendor's download address of the x64 Visual C++ Redistributable installer.
inline constexpr const char* kVcRedistDownloadUrl = "https://aka.ms/vs/17/release/vc_redist.x64.exe";

// Success when the C++ runtime is present, else the Message "Microsoft Visual C++ Redistributable x64
// is required. Install it from {url}".
Status check_vc_runtime();

// Tells the user the runtime is missing and offers the download address; returns once answered.
void show_vc_runtime_missing_dialog();

}  // namespace pellora::supervisor
