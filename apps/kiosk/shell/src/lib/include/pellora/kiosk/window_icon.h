// The window's default icon: the application icon packed into the program, decoded at the size the
// desktop uses for window icons.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstddef>
#include <span>

#include "pellora/common/error.h"

namespace pellora::kiosk {

// The bytes of the application icon (an .ico file with several sizes), built into the program.
extern const std::span<const unsigned char> kAppIconBytes;

// The icon size to load for the size the desktop reports; 32 when that is not positive.
int window_icon_size(int reported);

// Decodes `ico` at `size` x `size` pixels. The caller owns the returned picture (g_object_unref).
// The error text is GdkPixbuf's, e.g. "Unrecognized image file format".
common::Result<GdkPixbuf*> decode_window_icon(std::span<const unsigned char> ico, int size);

}  // namespace pellora::kiosk
