/*
 * Builds the GTK windows that hold a WebKit web view and keeps them in the host's label map until
 * they are destroyed. create_window connects the view's signals before it starts the load, so
 * bridge messages, navigation decisions and load progress reach their handlers from the first page
 * on. Most handlers get the HostState as a bare pointer, so it must outlive the windows. The kiosk
 * look is applied separately, to the window labelled "main", at setup and again for a second
 * instance.
 */
#include <fmt/format.h>

#include "host_state.h"
#include "pellora/kiosk/window_icon.h"

namespace pellora::kiosk {

namespace {

// Links with target "_blank" go to the opener; nothing opens a second window.
GtkWidget* refuse_new_window(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data);

// Receives the result of the script that on_load_changed started. A null value means the script
// failed and the error is ours to clear; otherwise the value is a reference that must be released
// here.
void on_script_done(GObject* source, GAsyncResult* result, gpointer data) {
  auto* host = static_cast<HostState*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (!value) {
    host->hook.event(fmt::format("script-error {}", error ? error->message : "unknown"));
    g_clear_error(&error);
    return;
  }
  // A result without a JSON form, such as undefined, gives a null string; the event then says
  // "null", and g_free accepts the null.
  char* json = jsc_value_to_json(value, 0);
  host->hook.event(fmt::format("script-result {}", json ? json : "null"));
  g_free(json);
  g_object_unref(value);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* host = static_cast<HostState*>(data);
  // The signal fires for every stage of a load, so the earlier stages are skipped and the events
  // and the script come once per finished load. WebKitGTK also reports this stage after a failed
  // load, so "page-loaded" alone does not prove that the page arrived.
  if (event != WEBKIT_LOAD_FINISHED) return;
  const char* uri = webkit_web_view_get_uri(view);
  host->hook.event(fmt::format("page-loaded {}", uri ? uri : ""));
  if (host->hook.enabled()) {
    // What the platform reports of the window the page is in, for the window tests.
    GtkWindow* window = GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view)));
    int width = 0;
    int height = 0;
    gtk_window_get_size(window, &width, &height);
    host->hook.event(fmt::format("window-settings size={}x{} decorated={} resizable={} zoom={:.2f} title={}", width,
                                 height, gtk_window_get_decorated(window) ? 1 : 0,
                                 gtk_window_get_resizable(window) ? 1 : 0, webkit_web_view_get_zoom_level(view),
                                 gtk_window_get_title(window) ? gtk_window_get_title(window) : ""));
  }
  // The text runs as the body of an async function: it may use await, and what it returns arrives
  // in on_script_done.
  if (const auto& script = host->hook.script()) {
    webkit_web_view_call_async_javascript_function(view, script->c_str(), static_cast<gssize>(script->size()), nullptr,
                                                   nullptr, nullptr, nullptr, on_script_done, host);
  }
}

// A file dropped onto the window reaches the page's drop handlers; when the page leaves it alone the
// web view would load the file in place of the front end. That load is refused.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  // FALSE leaves the decision to WebKit's default handling, which also covers responses and new
  // windows.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!uri || !is_dropped_file_address(uri)) return FALSE;
  static_cast<HostState*>(data)->hook.event(fmt::format("navigation-refused {}", uri));
  // The decision has to be made before TRUE is returned, because TRUE keeps the default handler
  // from running.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// The application icon at the desktop's icon size becomes every window's default icon.
void set_default_window_icon() {
  int width = 0;
  int height = 0;
  // A failed lookup is turned into width 0, for which window_icon_size answers 32.
  if (!gtk_icon_size_lookup(GTK_ICON_SIZE_DND, &width, &height)) width = 0;
  auto icon = decode_window_icon(kAppIconBytes, window_icon_size(width));
  // A missing icon does not stop the start: the reason is printed and the windows open without
  // this default.
  if (!icon) {
    g_printerr("pellora-kiosk: failed to load the default window icon from the application icon resource: %s\n",
               icon.error().what().c_str());
    return;
  }
  gtk_window_set_default_icon(*icon);
  // GTK holds its own reference to the icon, so the one handed over by decode_window_icon is given
  // back.
  g_object_unref(*icon);
}

// Every reason other than a crash, such as passing the memory limit, is printed as "terminated".
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
  g_printerr("pellora-kiosk: the web process ended (%s)\n",
             reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "terminated");
}

}  // namespace

// Returns a borrowed pointer: GTK owns a toplevel window until it is destroyed, so the caller must
// not release it.
GtkWindow* create_window(HostState& host, WebKitWebContext* web_context, const WindowConfig& config) {
  set_default_window_icon();
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, config.width, config.height);
  // Only the minimum size is read from this struct, because GDK_HINT_MIN_SIZE is the only flag
  // passed with it.
  GdkGeometry hints{};
  hints.min_width = config.min_width;
  hints.min_height = config.min_height;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_decorated(window, config.decorations);
  gtk_window_set_resizable(window, config.resizable);
  if (config.fullscreen) gtk_window_fullscreen(window);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The web context can be set only while the view is being built, which is why it goes in as a
  // construction property.
  WebKitWebView* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager", content, nullptr));
  // The view keeps its own reference to the content manager.
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // The page is a plain dashboard; GPU compositing costs more memory (a software GL stack on
  // machines without a GPU) than it saves here.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  g_signal_connect(view, "user-message-received", G_CALLBACK(on_bridge_message), &host);
  g_signal_connect(view, "create", G_CALLBACK(refuse_new_window), nullptr);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &host);
  // WebKitGTK has no zoom shortcuts of its own: with them off the page keeps its keys and stays at 100 %.
  if (!config.zoom_hotkeys) webkit_web_view_set_zoom_level(view, 1.0);
  // The view then stops being a drop target, so a dropped file reaches neither the page nor
  // on_decide_policy.
  if (!config.drag_drop) gtk_drag_dest_unset(GTK_WIDGET(view));
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &host);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);

  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  // The window owns this copy of the label, and g_free runs when the window goes away.
  g_object_set_data_full(G_OBJECT(window), "pellora-label", g_strdup(config.label.c_str()), g_free);
  host.windows[config.label] = window;
  // Takes the window out of the map by its pointer, so find_window cannot return a destroyed
  // window. The loop must end right after erase, which invalidates the iterator. The main loop
  // quits only when the map is empty: with two windows open, closing one leaves the program
  // running.
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget* w, gpointer data) {
                     auto* h = static_cast<HostState*>(data);
                     for (auto it = h->windows.begin(); it != h->windows.end(); ++it) {
                       if (GTK_WIDGET(it->second) == w) {
                         h->windows.erase(it);
                         break;
                       }
                     }
                     if (h->windows.empty()) gtk_main_quit();
                   }),
                   &host);

  // The slash is added here, so "index.html" becomes "/index.html" after the origin.
  const std::string uri = fmt::format("{}/{}", kSchemeOrigin, config.url);
  webkit_web_view_load_uri(view, uri.c_str());
  gtk_widget_show_all(GTK_WIDGET(window));
  return window;
}

// Gives null for an unknown label. The pointer is borrowed and holds only until the window is
// destroyed.
GtkWindow* find_window(const HostState& host, std::string_view label) {
  auto it = host.windows.find(label);
  return it == host.windows.end() ? nullptr : it->second;
}

// May be applied repeatedly, and both before and after the window is realized.
void apply_kiosk_window_mode(GtkWindow* window) {
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_fullscreen(window);
  gtk_window_maximize(window);
  // Without a window manager the requests above change nothing on screen: cover the monitor too.
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  // An unrealized window has no GdkWindow and so no monitor of its own; the primary one is used
  // then. If that gives none, the first monitor is tried, and with no monitor at all the placing
  // is skipped.
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  GdkMonitor* monitor = gdk_window ? gdk_display_get_monitor_at_window(display, gdk_window)
                                   : gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return;
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  // The monitor's origin matters with several screens: one to the right of a 1920 pixel wide
  // screen starts at x 1920, not 0.
  gtk_window_move(window, area.x, area.y);
  // A window that is not resizable takes its size from its size request, so the resize below would
  // not be enough.
  gtk_widget_set_size_request(GTK_WIDGET(window), area.width, area.height);
  gtk_window_resize(window, area.width, area.height);
}

// "setup-done" is reported only when the main window exists and has been switched to kiosk mode.
void setup_kiosk_window(HostState& host) {
  if (GtkWindow* main = find_window(host, "main")) {
    apply_kiosk_window_mode(main);
    host.hook.event("setup-done");
  }
}

// Brings the running kiosk back to the front. The mode is applied again first, so the window is
// raised in its full-screen form; without a main window nothing happens and no event is written.
void on_second_instance(HostState& host) {
  GtkWindow* main = find_window(host, "main");
  if (!main) return;
  apply_kiosk_window_mode(main);
  gtk_widget_show(GTK_WIDGET(main));
  gtk_window_present(main);
  host.hook.event("second-instance");
}

}  // namespace pellora::kiosk
