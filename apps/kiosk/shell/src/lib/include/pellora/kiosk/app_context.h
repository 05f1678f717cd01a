// The shell's build-time application context: product, window "main", opener scope, packed files.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pellora/common/error.h"
#include "pellora/kiosk/asset_table.h"

namespace pellora::kiosk {

inline constexpr std::string_view kProductName = "Pellora";
inline constexpr std::string_view kVersion = "0.6.7";
inline constexpr std::string_view kAppIdentifier = "app.pellora.kiosk";
inline constexpr std::string_view kSchemeName = "pellora";
// Pages under this prefix are the shell's own; only they reach the native commands.
inline constexpr std::string_view kSchemeOrigin = "pellora://localhost";

struct WindowConfig {
  std::string label;
  std::string url;  // a path served by the shell's scheme, e.g. "index.html"
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool fullscreen = false;
  bool decorations = true;
  bool resizable = true;
  // Files dropped onto the window reach the page's drop handlers; the window itself never opens one.
  bool drag_drop = true;
  // Ctrl with plus, minus or zero, and Ctrl with the wheel, change the page's zoom.
  bool zoom_hotkeys = false;
};

// True for an address the window must not load as its page: a file dropped onto the window (the
// web view would otherwise show the file in place of the front end).
bool is_dropped_file_address(std::string_view uri);

struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  std::vector<std::string_view> opener_scope;
  AssetTable assets;

  // The window with this label, or nullptr.
  const WindowConfig* window(std::string_view label) const;
};

// Builds the context around the packed files. May throw; callers run it on the context thread.
AppContext build_app_context(std::span<const PackedAsset> assets);

// Runs build_app_context on a thread with an 8 MiB stack and waits for it. Errors:
// "unable to create thread with 8MiB stack: <reason>" and
// "the generated application context failed during its creation: <reason>".
common::Result<AppContext> build_app_context_on_thread(std::span<const PackedAsset> assets);

}  // namespace pellora::kiosk
