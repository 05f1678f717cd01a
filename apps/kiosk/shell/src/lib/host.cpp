#include "pellora/kiosk/host.h"

#include <glib-unix.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <fmt/format.h>

#include "host_state.h"
#include "pellora/common/env.h"
#include "pellora/common/sha256.h"
#include "pellora/common/utf8.h"
#include "pellora/kiosk/bridge_protocol.h"
#include "pellora/kiosk/command_bodies.h"
#include "pellora/kiosk/packed_front_end.h"
#include "pellora/platform/user_folders.h"

namespace pellora::kiosk {

namespace fs = std::filesystem;

namespace {

constexpr int kStartFailure = 101;

int fail_start(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  return kStartFailure;
}

gboolean on_hand_over(gint, GIOCondition, gpointer data) {
  auto* host = static_cast<HostState*>(data);
  // What the later start sends (its folder and arguments) does not change what happens here.
  if (auto message = host->instance->accept_hand_over(); !message) {
    g_printerr("pellora-kiosk: second start not accepted: %s\n", message.error().text.c_str());
    return G_SOURCE_CONTINUE;
  }
  on_second_instance(*host);
  return G_SOURCE_CONTINUE;
}

// How WebKit's memory pressure handler treats the web process. Every poll it reads the process's own
// memory (its anonymous pages: the page's JavaScript heap, decoded pictures, caches); above the
// conservative share of the limit it frees its caches, above the strict share it also drops compiled
// code and decoded pictures. Without these settings the limit is the machine's memory up to 3 GB, so
// nothing is freed below about 1 GB. The family home needs about 150 MB after a full collection.
constexpr unsigned kWebProcessMemoryLimitMb = 400;
constexpr double kWebProcessConservativeShare = 0.4;  // 160 MB
constexpr double kWebProcessStrictShare = 0.7;        // 280 MB
constexpr double kWebProcessPollSeconds = 10;

WebKitMemoryPressureSettings* web_process_memory_settings() {
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(settings, kWebProcessMemoryLimitMb);
  // The conservative share must stay below the strict one at every step (WebKit refuses it
  // otherwise), and the default strict share is 0.5: the strict share goes first.
  webkit_memory_pressure_settings_set_strict_threshold(settings, kWebProcessStrictShare);
  webkit_memory_pressure_settings_set_conservative_threshold(settings, kWebProcessConservativeShare);
  webkit_memory_pressure_settings_set_poll_interval(settings, kWebProcessPollSeconds);
  return settings;
}

WebKitWebContext* make_web_context(HostState& host) {
  auto cache_base = platform::user_cache_dir(common::env_raw);
  WebKitWebsiteDataManager* data = nullptr;
  if (host.app.app_data_dir && cache_base) {
    const fs::path data_dir = *host.app.app_data_dir / "webview";
    const fs::path cache_dir = *cache_base / host.context.identifier;
    data = webkit_website_data_manager_new("base-data-directory", data_dir.c_str(), "base-cache-directory",
                                           cache_dir.c_str(), nullptr);
  } else {
    // No folder of this user's own: the page's storage lives in memory only.
    const auto& why = host.app.app_data_dir ? cache_base.error() : host.app.app_data_dir.error();
    g_printerr("pellora-kiosk: web storage kept in memory only: %s\n", why.text.c_str());
    data = webkit_website_data_manager_new_ephemeral();
  }
  // Every collection of the web process's JavaScript heap is a full one. The wall screen refetches
  // the family home (about 180 kB of JSON, some 1 MB of objects) on every change of the family's data;
  // the generational collector promotes much of each refetch's objects to the old generation and then
  // lets that garbage pile up for minutes (its heap from about 45 to 75 MB, the web process by 70 MB
  // and more) before a full collection frees it. This heap is small (30 to 40 MB): a full collection
  // pauses the page no longer than a young one did (a few milliseconds, rarely 40 ms). The web process
  // takes the variable from this process's environment when it starts, so it is set before the
  // context starts one; a value set by hand is kept.
  g_setenv("JSC_useGenerationalGC", "false", FALSE);
  WebKitMemoryPressureSettings* memory = web_process_memory_settings();
  auto* web_context = WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data, "memory-pressure-settings", memory, nullptr));
  webkit_memory_pressure_settings_free(memory);
  g_object_unref(data);
  // One local page, no browsing history to speed up: keep WebKit's memory caches small.
  webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  const fs::path extensions = host.app.program_path.parent_path() / "kiosk-extensions";
  std::error_code ec;
  if (!fs::exists(extensions / "pellora-kiosk-bridge.so", ec)) {
    g_printerr("pellora-kiosk: bridge extension missing in %s; pages get no native commands\n", extensions.c_str());
  }
  webkit_web_context_set_web_extensions_directory(web_context, extensions.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(web_context,
                                                                 g_variant_new_string(PELLORA_BRIDGE_PAGE_PREFIX));
  register_asset_scheme(host, web_context);
  return web_context;
}

}  // namespace

int run() {
  // The application context, built once on its own thread.
  auto context = build_app_context_on_thread(packed_front_end());
  if (!context) return fail_start(context.error().text);

  auto host = std::make_unique<HostState>(std::move(*context));
  set_web_view_runtime_version(
      fmt::format("{}.{}.{}", webkit_get_major_version(), webkit_get_minor_version(), webkit_get_micro_version()));
  host->bodies = shipped_command_bodies();
  host->app = app_handle_for(host->context.identifier, common::env_raw);
  host->hook = TestHook::from_env();

  // One shell per user and identifier; a later start hands over and ends with 0.
  auto dir = SingleInstance::default_dir();
  if (!dir) return fail_start(fmt::format("error while running Pellora: {}", dir.error().text));
  const std::string key = "pellora-kiosk-" + common::sha256_hex(host->context.identifier).substr(0, 16);
  auto instance = SingleInstance::acquire(*dir, key);
  if (!instance) return fail_start(fmt::format("error while running Pellora: {}", instance.error().text));
  if (!instance->primary()) {
    std::error_code ec;
    const std::string cwd = fs::current_path(ec).string();
    common::Json note = {{"cwd", common::utf8_lossy(cwd)}};
    if (auto sent = instance->hand_over(note.dump(), std::chrono::seconds(5)); !sent) {
      std::fprintf(stderr, "pellora-kiosk: could not reach the running shell: %s\n", sent.error().text.c_str());
    }
    return 0;
  }
  host->instance.emplace(std::move(*instance));

  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    return fail_start(
        fmt::format("error while running Pellora: cannot open display {}", display ? display : "(unset)"));
  }
  g_set_prgname("pellora-kiosk");
  g_set_application_name(host->context.product_name.c_str());

  WebKitWebContext* web_context = make_web_context(*host);
  for (const WindowConfig& config : host->context.windows) create_window(*host, web_context, config);
  setup_kiosk_window(*host);
  guint watch = g_unix_fd_add(host->instance->listen_fd(), G_IO_IN, on_hand_over, host.get());

  gtk_main();

  g_source_remove(watch);
  g_object_unref(web_context);
  return 0;
}

}  // namespace pellora::kiosk
