/*
 * Assembles the fixed context the shell starts from: product strings, a single window labelled
 * "main", the opener scope and the asset table.
 */
#include "pellora/kiosk/app_context.h"

#include "pellora/common/utf8.h"
#include "pellora/kiosk/url_opener.h"

namespace pellora::kiosk {

// Returns a pointer into windows, valid only while that vector is unchanged. With duplicate labels
// the first one wins, and an unknown label gives null.
const WindowConfig* AppContext::window(std::string_view label) const {
  for (const auto& w : windows) {
    if (w.label == label) return &w;
  }
  return nullptr;
}

bool is_dropped_file_address(std::string_view uri) {
  constexpr std::string_view kFile = "file:";
  return uri.size() >= kFile.size() && common::ascii_lower(uri.substr(0, kFile.size())) == kFile;
}

AppContext build_app_context(std::span<const PackedAsset> assets) {
  WindowConfig main;
  main.label = "main";
  main.url = "index.html";
  main.title = std::string(kProductName);
  main.width = 1280;
  main.height = 800;
  main.min_width = 960;
  main.min_height = 640;
  main.fullscreen = true;
  main.decorations = false;
  main.resizable = false;
  main.drag_drop = true;
  main.zoom_hotkeys = false;
  return AppContext{
      .product_name = std::string(kProductName),
      .version = std::string(kVersion),
      .identifier = std::string(kAppIdentifier),
      .windows = {std::move(main)},
      .opener_scope = {std::begin(kOpenerScope), std::end(kOpenerScope)},
      .assets = AssetTable(assets),
  };
}

}  // namespace pellora::kiosk
