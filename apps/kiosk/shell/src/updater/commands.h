// The update commands of the shell's native command table, in the table's calling form: the
// context standing for the application handle, the call's JSON arguments, and either the result
// record as JSON (keys in their declared order, absent values null, null for "no value") or the
// error text.
#pragma once

#include <span>
#include <string_view>

#include "pellora/common/json_strict.h"
#include "updater/context.h"
#include "updater/update_config.h"

namespace pellora::kiosk::updater {

using CommandResult = Result<common::OrderedJson>;

CommandResult get_update_config(const UpdaterContext& app, const common::Json& args);
CommandResult save_update_config(const UpdaterContext& app, const common::Json& args);
CommandResult check_update(const UpdaterContext& app, const common::Json& args);
CommandResult get_update_state(const UpdaterContext& app, const common::Json& args);
CommandResult rollback_update(const UpdaterContext& app, const common::Json& args);
CommandResult install_update_now(const UpdaterContext& app, const common::Json& args);
CommandResult start_update_install(const UpdaterContext& app, const common::Json& args);
CommandResult get_update_install_status(const UpdaterContext& app, const common::Json& args);

struct UpdaterCommand {
  std::string_view name;
  CommandResult (*run)(const UpdaterContext& app, const common::Json& args);
};

// The eight commands above with their exact names.
std::span<const UpdaterCommand> updater_commands();

}  // namespace pellora::kiosk::updater
