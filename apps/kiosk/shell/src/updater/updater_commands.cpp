#include "pellora/kiosk/updater_commands.h"

#include <string>

namespace pellora::kiosk {

namespace {

// A command whose body is not part of this build yet: it answers a clear error, never a success.
CommandResult not_available(std::string_view name) { return command_error("not available yet: " + std::string(name)); }

}  // namespace

CommandBodies updater_command_bodies() {
  CommandBodies b;
  b.check_update = [](const AppHandle&) { return not_available("check_update"); };
  b.rollback_update = [](const AppHandle&) { return not_available("rollback_update"); };
  b.get_update_state = [](const AppHandle&) { return not_available("get_update_state"); };
  b.get_model_status = [](const AppHandle&) { return not_available("get_model_status"); };
  b.get_update_config = [](const AppHandle&) { return not_available("get_update_config"); };
  b.save_update_config = [](const AppHandle&, const UpdateConfig&) { return not_available("save_update_config"); };
  b.install_update_now = [](const AppHandle&) { return not_available("install_update_now"); };
  b.start_update_install = [](const AppHandle&) { return not_available("start_update_install"); };
  b.install_vision_model = [](const AppHandle&, const ModelInstallRequest&) {
    return not_available("install_vision_model");
  };
  b.get_update_install_status = [] { return not_available("get_update_install_status"); };
  b.restart_runtime_for_update = [](const AppHandle&) { return not_available("restart_runtime_for_update"); };
  b.get_windows_prerequisite_status = [] { return not_available("get_windows_prerequisite_status"); };
  return b;
}

}  // namespace pellora::kiosk
