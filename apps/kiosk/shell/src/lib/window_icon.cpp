/*
 * Decodes icon bytes into a square picture of the wanted size and hands the caller a reference to
 * release.
 */
#include "pellora/kiosk/window_icon.h"

#include <string>

namespace pellora::kiosk {

int window_icon_size(int reported) { return reported > 0 ? reported : 32; }

common::Result<GdkPixbuf*> decode_window_icon(std::span<const unsigned char> ico, int size) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  // Must come before the first write, since the loader settles the size while it reads the data.
  gdk_pixbuf_loader_set_size(loader, size, size);
  GError* error = nullptr;
  const bool written = gdk_pixbuf_loader_write(loader, ico.data(), ico.size(), &error);
  // Closed in every case; its own error counts only when the bytes went in.
  const bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr);
  if (!written || !closed) {
    std::string message = error ? error->message : "the icon could not be decoded";
    g_clear_error(&error);
    g_object_unref(loader);
    return common::fail(common::Error::message(message));
  }
  GdkPixbuf* picture = gdk_pixbuf_loader_get_pixbuf(loader);
  if (!picture) {
    g_object_unref(loader);
    return common::fail(common::Error::message("the icon holds no picture"));
  }
  // The loader owns the picture, so without this reference it would be freed together with the
  // loader.
  g_object_ref(picture);
  g_object_unref(loader);
  return picture;
}

}  // namespace pellora::kiosk
