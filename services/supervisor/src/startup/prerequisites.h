// The C++ runtime prerequisite of the native programs, checked at start-up.
#pragma once

#include <functional>
#include <string_view>

#include "pellora/platform/message_box.h"
#include "supervisor_error.h"

namespace pellora::supervisor {

// The vendor's download address of the x64 Visual C++ Redistributable installer.
inline constexpr const char* kVcRedistDownloadUrl = "https://aka.ms/vs/17/release/vc_redist.x64.exe";

// Success when the C++ runtime is present, else the Message "Microsoft Visual C++ Redistributable x64
// is required. Install it from {url}".
Status check_vc_runtime();

// How the dialog asks and how it opens the address; replaced in tests.
struct RuntimeDialogHooks {
  std::function<platform::DialogAnswer(const platform::YesNoQuestion&)> ask = platform::ask_yes_no;
  std::function<Status(std::string_view url)> open_url;  // default: the desktop's handler
};

// Tells the user the runtime is missing and offers the download address; returns once answered. Yes
// opens the address (a failure is logged); No does nothing; without a display the answer is No and
// that is logged.
void show_vc_runtime_missing_dialog();
void show_vc_runtime_missing_dialog(const RuntimeDialogHooks& hooks);

}  // namespace pellora::supervisor
