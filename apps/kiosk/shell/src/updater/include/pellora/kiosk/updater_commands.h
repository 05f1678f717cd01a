// The bodies of the update, vision-model, restart and prerequisite commands.
#pragma once

#include <string>

#include "pellora/kiosk/command_table.h"

namespace pellora::kiosk {

// The updater's bodies of the command table; the runtime lookup's two entries are left empty.
CommandBodies updater_command_bodies();

// The web-view runtime's version ("major.minor.micro") as the window host found it, for the
// prerequisite record.
void set_web_view_runtime_version(std::string version);

}  // namespace pellora::kiosk
