/*
 * Fixes the built-in window settings, the check that keeps file addresses from replacing the page,
 * and the handling of the window icon. The settings are read from a context built with empty
 * input, so the values are the defaults. The icon tests decode the embedded bytes at several sizes
 * and then feed in input that is no image.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pellora/kiosk/app_context.h"
#include "pellora/kiosk/window_icon.h"

namespace pellora::kiosk {
namespace {

TEST(WindowSettingsTest, TheOnlyWindowIsTheKioskPage) {
  const AppContext context = build_app_context({});
  ASSERT_EQ(context.windows.size(), 1u);
  const WindowConfig* main = context.window("main");
  ASSERT_NE(main, nullptr);
  // Looking up an unknown label gives a null pointer, not some default window.
  EXPECT_EQ(context.window("second"), nullptr);
  EXPECT_EQ(main->url, "index.html");
  EXPECT_EQ(main->title, "Pellora");
  EXPECT_EQ(context.product_name, "Pellora");
  EXPECT_EQ(context.version, "0.6.7");
  EXPECT_EQ(main->width, 1280);
  EXPECT_EQ(main->height, 800);
  EXPECT_EQ(main->min_width, 960);
  EXPECT_EQ(main->min_height, 640);
  EXPECT_TRUE(main->fullscreen);
  EXPECT_FALSE(main->decorations);
  EXPECT_FALSE(main->resizable);
  EXPECT_TRUE(main->drag_drop);
  EXPECT_FALSE(main->zoom_hotkeys);
  // Copying into a vector makes the comparison cover the order of the entries and their number.
  EXPECT_EQ(std::vector<std::string>(context.opener_scope.begin(), context.opener_scope.end()),
            (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
}

TEST(WindowSettingsTest, OnlyFileAddressesAreRefusedAsThePage) {
  struct Case {
    const char* uri;
    bool refused;
  };
  // The scheme is matched in any letter case and needs no slashes after it, as "File:relative"
  // shows. "fil" and the empty string are shorter than the scheme and must be handled without
  // reading past their end.
  for (const Case& c :
       {Case{"file:///home/anna/photo.jpg", true}, Case{"FILE:///etc/hostname", true}, Case{"File:relative", true},
        Case{"pellora://localhost/index.html", false}, Case{"http://127.0.0.1:43120/", false},
        Case{"about:blank", false}, Case{"fil", false}, Case{"", false}}) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(is_dropped_file_address(c.uri), c.refused);
  }
}

// Zero and negative sizes become 32, while a positive size such as 48 is kept.
TEST(WindowSettingsTest, TheIconSizeFallsBackTo32) {
  EXPECT_EQ(window_icon_size(48), 48);
  EXPECT_EQ(window_icon_size(0), 32);
  EXPECT_EQ(window_icon_size(-5), 32);
}

TEST(WindowSettingsTest, TheBuiltInIconDecodesAtTheAskedSize) {
  ASSERT_FALSE(kAppIconBytes.empty());
  for (int size : {16, 32, 48}) {
    SCOPED_TRACE(size);
    auto icon = decode_window_icon(kAppIconBytes, size);
    ASSERT_TRUE(icon.has_value()) << icon.error().what();
    EXPECT_EQ(gdk_pixbuf_get_width(*icon), size);
    EXPECT_EQ(gdk_pixbuf_get_height(*icon), size);
    EXPECT_TRUE(gdk_pixbuf_get_has_alpha(*icon));
    // The decoded image comes with a reference that the caller has to give back.
    g_object_unref(*icon);
  }
}

TEST(WindowSettingsTest, BytesThatAreNoIconGiveAnError) {
  const std::string text = "not an icon at all";
  // The span only points into the text, so the string has to outlive the call.
  auto icon = decode_window_icon({reinterpret_cast<const unsigned char*>(text.data()), text.size()}, 32);
  ASSERT_FALSE(icon.has_value());
  EXPECT_FALSE(icon.error().what().empty());
  // Empty input must come back as an error too, not as an empty image.
  auto empty = decode_window_icon({}, 32);
  EXPECT_FALSE(empty.has_value());
}

}  // namespace
}  // namespace pellora::kiosk
