/*
 * Answers the shell's commands by running the matching worker and turning its result into a JSON
 * answer or a bare error text. The restart and model commands first look up the install root
 * through the context, and a failed lookup ends them before the worker runs. The prerequisite
 * query needs no root and goes straight to the probe.
 */
#include "extras_commands.h"

namespace pellora::kiosk {
namespace fs = std::filesystem;

namespace {

std::unexpected<std::string> error_text(const common::Error& e) { return std::unexpected<std::string>(e.text); }

common::Result<fs::path> install_root_of(const ExtrasContext& ctx) {
  // A default-made context has no lookup, and calling an empty std::function would throw; this
  // turns that case into an ordinary error answer.
  if (!ctx.install_root) return common::fail(common::Error::message("install root lookup is not set up"));
  return ctx.install_root();
}

}  // namespace

ExtrasContext make_extras_context(InstallRootInputs inputs) {
  ExtrasContext ctx;
  ctx.install_root = [inputs = std::move(inputs)] { return resolve_install_root(inputs); };
  return ctx;
}

ExtrasAnswer restart_runtime_for_update(const ExtrasContext& ctx) {
  auto root = install_root_of(ctx);
  if (!root) return error_text(root.error());
  if (auto s = hand_off_restart(*root, ctx.wall_clock(), ctx.restart_wait); !s) return error_text(s.error());
  return common::OrderedJson(nullptr);
}

ExtrasAnswer get_model_status(const ExtrasContext& ctx) {
  auto root = install_root_of(ctx);
  if (!root) return error_text(root.error());
  auto status = vision_model_status(*root);
  if (!status) return error_text(status.error());
  return *status;
}

ExtrasAnswer install_vision_model(const ExtrasContext& ctx, std::string_view model_id, bool license_accepted) {
  auto root = install_root_of(ctx);
  if (!root) return error_text(root.error());
  auto result = install_configured_model(*root, model_id, license_accepted, ctx.model_http);
  if (!result) return error_text(result.error());
  return *result;
}

ExtrasAnswer get_windows_prerequisite_status(const ExtrasContext& ctx) {
  return prerequisite_status_record(ctx.probe_cpp_runtime(), ctx.web_view, ctx.links);
}

}  // namespace pellora::kiosk
