// The view's side of the command bridge: checks where a call comes from and answers it.
#include <fmt/format.h>

#include "host_state.h"
#include "pellora/common/utf8.h"
#include "pellora/kiosk/bridge_protocol.h"
#include "pellora/kiosk/url_opener.h"

namespace pellora::kiosk {

namespace {

// On success text holds JSON, on failure a plain message; ok tells the receiver which one it got.
struct Answer {
  bool ok = false;
  std::string text;
};

Answer open_url(const common::Json& payload) {
  auto url = parse_open_url_args(payload);
  if (!url) return {false, url.error().text};
  auto pid = launch_opener(opener_program(), *url);
  if (!pid) return {false, pid.error().text};
  // Collects the opener process when it exits, which would otherwise remain as a zombie. The
  // answer does not wait for that, so success means the opener was started, not that it finished.
  g_child_watch_add(
      *pid, [](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
  return {true, "null"};
}

Answer answer_call(HostState& host, std::string_view name, std::string_view args) {
  // Read within the shared depth limit: the arguments are walked recursively later on.
  auto parsed = common::parse_json_lenient(args);
  if (!parsed) return {false, fmt::format("invalid args for command {}: {}", name, parsed.error().text)};
  const common::Json& payload = *parsed;
  if (name == kOpenUrlCommand) return open_url(payload);
  // The result has two layers: an empty optional is an unknown name, and an error inside it is a
  // command that ran or read its arguments and failed.
  auto answer = dispatch_command(host.bodies, name, payload, host.app);
  if (!answer) return {false, fmt::format("command {} not found", name)};
  if (!*answer) return {false, std::move(answer->error())};
  return {true, std::move(**answer)};
}

// The null test matters because a view that has loaded nothing has no address.
bool is_own_page(const char* uri) { return uri && std::string_view(uri).starts_with(PELLORA_BRIDGE_PAGE_PREFIX); }

}  // namespace

gboolean on_bridge_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
  auto* host = static_cast<HostState*>(data);
  // FALSE leaves a message of another name to other handlers; TRUE at the end marks this one as
  // handled.
  if (std::string_view(webkit_user_message_get_name(message)) != PELLORA_BRIDGE_INVOKE) return FALSE;
  GVariant* params = webkit_user_message_get_parameters(message);
  Answer answer;
  std::string name;
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE("(sss)"))) {
    answer = {false, "malformed call"};
  } else {
    const char* frame_uri = nullptr;
    const char* command = nullptr;
    const char* args = nullptr;
    // "&s" borrows the strings from params, so they must not be freed and last only as long as the
    // message.
    g_variant_get(params, "(&s&s&s)", &frame_uri, &command, &args);
    name = command;
    // The extension only serves the shell's own pages; the view checks again, on its own data too.
    if (!is_own_page(frame_uri) || !is_own_page(webkit_web_view_get_uri(view))) {
      answer = {false, "calls are accepted only from the shell's own pages"};
    } else {
      answer = answer_call(*host, name, args);
    }
  }
  host->hook.event(fmt::format("invoke {} {}", name, answer.ok ? "ok" : "error"));
  // The text is repaired first because GVariant strings must be valid UTF-8. Malformed and refused
  // calls reach this point too, so the caller gets a reply in each case.
  WebKitUserMessage* reply = webkit_user_message_new(
      PELLORA_BRIDGE_REPLY, g_variant_new("(bs)", answer.ok, common::utf8_lossy(answer.text).c_str()));
  webkit_user_message_send_reply(message, reply);
  return TRUE;
}

}  // namespace pellora::kiosk
