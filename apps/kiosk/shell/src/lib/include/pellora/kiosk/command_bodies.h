// The bodies the shipped shell runs for its 14 commands: the runtime lookup, the updater, the
// restart hand-off, the vision models and the prerequisite status, each given what it needs of the
// application handle.
#pragma once

#include <string>

#include "pellora/kiosk/command_table.h"

namespace pellora::kiosk {

// Every entry of the table filled.
CommandBodies shipped_command_bodies();

// The web-view runtime's version ("major.minor.micro") as the window host found it, for the
// prerequisite record.
void set_web_view_runtime_version(std::string version);

}  // namespace pellora::kiosk
