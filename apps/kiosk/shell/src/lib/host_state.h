// State shared by the GTK side of the shell; lives on the event-loop thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <optional>
#include <string>

#include "pellora/kiosk/app_context.h"
#include "pellora/kiosk/command_table.h"
#include "pellora/kiosk/single_instance.h"
#include "pellora/kiosk/test_hook.h"

namespace pellora::kiosk {

struct HostState {
  explicit HostState(AppContext c) : context(std::move(c)) {}

  AppContext context;
  CommandBodies bodies;
  AppHandle app;
  TestHook hook;
  std::optional<SingleInstance> instance;
  std::map<std::string, GtkWindow*, std::less<>> windows;  // by label
};

// Window "main" and friends (kiosk_window.cpp).
GtkWindow* create_window(HostState& host, WebKitWebContext* web_context, const WindowConfig& config);
GtkWindow* find_window(const HostState& host, std::string_view label);
// Decorations off, resizing off, full screen, maximise; then fills the monitor, since without a
// window manager the first four have no visible effect. Errors are ignored.
void apply_kiosk_window_mode(GtkWindow* window);
// The setup hook: kiosk mode for "main" when it exists.
void setup_kiosk_window(HostState& host);
// A later start was handed over: kiosk mode, show, focus for "main" when it exists.
void on_second_instance(HostState& host);

// The shell's URL scheme over the packed files (scheme_handler.cpp).
void register_asset_scheme(HostState& host, WebKitWebContext* web_context);

// Calls arriving from the web-process extension (bridge_host.cpp).
gboolean on_bridge_message(WebKitWebView* view, WebKitUserMessage* message, gpointer host);

}  // namespace pellora::kiosk
