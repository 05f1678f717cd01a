/*
 * Adapts the updater's operations to the one function shape that the command table calls. Each
 * command hands the context to the operation of the same name, and two helpers turn the outcome
 * into a JSON record, a JSON null or the unchanged error. Only save_update_config reads its
 * arguments; the others ignore them.
 */
#include "updater/commands.h"

#include <array>

#include <fmt/format.h>

#include "updater/install_pipeline.h"
#include "updater/install_status.h"
#include "updater/release_check.h"

namespace pellora::kiosk::updater {
namespace {

// The unqualified to_json call is resolved for each T, so a new record type needs only its own
// overload.
template <typename T>
CommandResult record(const Result<T>& r) {
  if (!r) return common::fail(r.error());
  return to_json(*r);
}

CommandResult null_on_success(const Status& s) {
  if (!s) return common::fail(s.error());
  return common::OrderedJson(nullptr);
}

}  // namespace

CommandResult get_update_config(const UpdaterContext& app, const common::Json&) {
  // The one-argument call picks the operation, not this two-argument command, so it does not call
  // itself.
  return record(get_update_config(app));
}

CommandResult save_update_config(const UpdaterContext& app, const common::Json& args) {
  auto config = parse_update_config_arg(args, "save_update_config");
  // A bad argument ends the command before anything is saved.
  if (!config) return common::fail(config.error());
  return null_on_success(save_update_config(app, std::move(*config)));
}

CommandResult check_update(const UpdaterContext& app, const common::Json&) { return record(check_update(app)); }

CommandResult get_update_state(const UpdaterContext& app, const common::Json&) {
  return record(get_update_state(app));
}

CommandResult rollback_update(const UpdaterContext& app, const common::Json&) {
  return null_on_success(rollback_update(app));
}

CommandResult install_update_now(const UpdaterContext& app, const common::Json&) {
  return record(install_update_now(app));
}

CommandResult start_update_install(const UpdaterContext& app, const common::Json&) {
  return null_on_success(start_update_install(app));
}

CommandResult get_update_install_status(const UpdaterContext& app, const common::Json&) {
  return record(get_update_install_status(app));
}

std::span<const UpdaterCommand> updater_commands() {
  // Static, because the returned span only points at the array. Removing an entry without lowering
  // the 8 would leave an element with a null function pointer.
  static constexpr std::array<UpdaterCommand, 8> kCommands{{
      {"check_update", &check_update},
      {"rollback_update", &rollback_update},
      {"get_update_state", &get_update_state},
      {"get_update_config", &get_update_config},
      {"save_update_config", &save_update_config},
      {"install_update_now", &install_update_now},
      {"start_update_install", &start_update_install},
      {"get_update_install_status", &get_update_install_status},
  }};
  return kCommands;
}

}  // namespace pellora::kiosk::updater
