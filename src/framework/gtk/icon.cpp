// The default window icon: the application icon embedded at build time,
// decoded with gdk-pixbuf into straight RGBA.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>
#include <span>

#include "state.h"

namespace velmora::framework {

// The bytes of icons/128x128.png; empty when the build had none.
std::span<const std::uint8_t> EmbeddedApplicationIcon() noexcept;

std::optional<Icon> LoadDefaultWindowIcon() {
  std::span<const std::uint8_t> png = EmbeddedApplicationIcon();
  if (png.empty()) return std::nullopt;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  const bool decoded = gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) &&
                       gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* pixbuf = decoded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  std::optional<Icon> icon;
  if (pixbuf != nullptr && gdk_pixbuf_get_bits_per_sample(pixbuf) == 8) {
    GdkPixbuf* rgba = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);  // a copy, always with alpha
    const int width = gdk_pixbuf_get_width(rgba);
    const int height = gdk_pixbuf_get_height(rgba);
    const int stride = gdk_pixbuf_get_rowstride(rgba);
    const guint8* pixels = gdk_pixbuf_read_pixels(rgba);
    icon = Icon{.width = width, .height = height, .rgba = {}};
    icon->rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int row = 0; row < height; ++row) {
      std::memcpy(icon->rgba.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width) * 4,
                  pixels + static_cast<std::ptrdiff_t>(row) * stride,
                  static_cast<std::size_t>(width) * 4);
    }
    g_object_unref(rgba);
  }
  if (!decoded) gdk_pixbuf_loader_close(loader, nullptr);
  g_object_unref(loader);
  return icon;
}

namespace gtk {

void ApplyDefaultWindowIcon(const std::optional<Icon>& icon) {
  if (!icon || icon->width <= 0 || icon->height <= 0 ||
      icon->rgba.size() != static_cast<std::size_t>(icon->width) * static_cast<std::size_t>(icon->height) * 4) {
    return;
  }
  GBytes* bytes = g_bytes_new(icon->rgba.data(), icon->rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon->width,
                                                icon->height, icon->width * 4);
  g_bytes_unref(bytes);
  gtk_window_set_default_icon(pixbuf);
  g_object_unref(pixbuf);
}

}  // namespace gtk
}  // namespace velmora::framework
