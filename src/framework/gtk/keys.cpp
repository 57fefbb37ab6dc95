// The window's own keys: F5 and Ctrl+R reload the page, with Shift past the
// cache, as the engine's default keys do on Windows. The window sees the key
// before the page does.
#include "state.h"

namespace velmora::framework::gtk {
namespace {

gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
  WebViewWindow& window = *static_cast<WebViewWindow*>(data);
  const GdkModifierType modifiers = static_cast<GdkModifierType>(
      event->state & gtk_accelerator_get_default_mod_mask());
  const guint key = gdk_keyval_to_lower(event->keyval);
  const bool reload = (key == GDK_KEY_F5 && (modifiers & ~GDK_SHIFT_MASK) == 0) ||
                      (key == GDK_KEY_r && (modifiers & ~GDK_SHIFT_MASK) == GDK_CONTROL_MASK);
  if (!reload) return FALSE;
  if ((modifiers & GDK_SHIFT_MASK) != 0) {
    webkit_web_view_reload_bypass_cache(window.web_view);
  } else {
    webkit_web_view_reload(window.web_view);
  }
  return TRUE;
}

}  // namespace

void ConnectReloadKeys(WebViewWindow& window) {
  g_signal_connect(window.window, "key-press-event", G_CALLBACK(OnKeyPress), &window);
}

}  // namespace velmora::framework::gtk
