// The bodies of the update, vision-model, restart and prerequisite commands.
#pragma once

#include "pellora/kiosk/command_table.h"

namespace pellora::kiosk {

// The updater's bodies of the command table; the runtime lookup's two entries are left empty.
CommandBodies updater_command_bodies();

}  // namespace pellora::kiosk
