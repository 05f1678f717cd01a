/*
 * Decodes a picture file with gdk-pixbuf and turns it into packed 32-bit ARGB pixels of exactly
 * the size asked for. The aspect ratio is not kept. The library's objects are held by smart
 * pointers, so the early returns release them too, and errors name the file.
 */
#include "pellora/platform/image_file.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>

#include <fmt/format.h>

namespace pellora::platform {

namespace {

struct GObjectUnref {
  void operator()(void* p) const { g_object_unref(p); }
};
struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};

}  // namespace

common::Result<Image> load_image_file(const std::filesystem::path& path, int width, int height) {
  if (width < 1 || height < 1) {
    return common::fail(
        common::Error::io(fmt::format("{}: image size {}x{} is not allowed", path.string(), width, height)));
  }
  GError* raw_error = nullptr;
  std::unique_ptr<GdkPixbuf, GObjectUnref> loaded(
      gdk_pixbuf_new_from_file_at_scale(path.c_str(), width, height, FALSE, &raw_error));
  // Taken over before the result is checked, so that the message is freed on every path. It stays
  // null when loading succeeds.
  std::unique_ptr<GError, GErrorFree> error(raw_error);
  if (!loaded) {
    return common::fail(
        common::Error::io(fmt::format("{}: {}", path.string(), error ? error->message : "the picture cannot be read")));
  }
  // A loader may hand back another size; stretch it to the size asked for.
  std::unique_ptr<GdkPixbuf, GObjectUnref> pixbuf;
  if (gdk_pixbuf_get_width(loaded.get()) != width || gdk_pixbuf_get_height(loaded.get()) != height) {
    pixbuf.reset(gdk_pixbuf_scale_simple(loaded.get(), width, height, GDK_INTERP_BILINEAR));
    if (!pixbuf) return common::fail(common::Error::io(fmt::format("{}: the picture cannot be scaled", path.string())));
  } else {
    pixbuf = std::move(loaded);
  }
  if (gdk_pixbuf_get_colorspace(pixbuf.get()) != GDK_COLORSPACE_RGB ||
      gdk_pixbuf_get_bits_per_sample(pixbuf.get()) != 8) {
    return common::fail(common::Error::io(fmt::format("{}: unsupported pixel layout", path.string())));
  }
  int channels = gdk_pixbuf_get_n_channels(pixbuf.get());
  bool alpha = gdk_pixbuf_get_has_alpha(pixbuf.get());
  int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  const guchar* data = gdk_pixbuf_read_pixels(pixbuf.get());
  // The loop below reads p[0] to p[2], and p[3] with alpha, so fewer channels would make it read
  // into the next pixel.
  if (channels < (alpha ? 4 : 3))
    return common::fail(common::Error::io(fmt::format("{}: unsupported pixel layout", path.string())));

  Image image;
  image.width = width;
  image.height = height;
  image.argb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    // Rows may end in padding, so the step is the stride and not width times channels: 5 pixels of
    // 3 bytes take 15 bytes but may be stored in 16.
    const guchar* row = data + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      const guchar* p = row + static_cast<std::ptrdiff_t>(x) * channels;
      std::uint32_t a = alpha ? p[3] : 255u;
      // The bytes come as red, green, blue: 0x12, 0x34, 0x56 without alpha become 0xFF123456.
      image.argb[static_cast<std::size_t>(y) * width + x] = (a << 24) | (std::uint32_t{p[0]} << 16) |
                                                            (std::uint32_t{p[1]} << 8) | p[2];
    }
  }
  return image;
}

}  // namespace pellora::platform
