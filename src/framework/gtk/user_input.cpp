// The window's input events that count as the user's hand (hand_over_gate.cpp
// and new_window.cpp): button presses and touches on the page, and key
// presses in the window, but not a key that gives a page no activation in a
// browser (a modifier alone or Escape, as Chromium's KeyboardEventManager and
// the HTML Standard's "activation triggering input event" leave them out)
// nor a held key's repeats. GDK3 does not mark a repeat: a press of the key
// pressed last and not released since is one (GDK asks X11 for repeats
// without releases). Each press counts once, however often it is delivered.
#include "state.h"

namespace velmora::framework::gtk {
namespace {

WebViewWindow& Owner(gpointer data) { return *static_cast<WebViewWindow*>(data); }

gboolean OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer data) {
  if (event->type == GDK_BUTTON_PRESS) NoteUserInput(Owner(data));
  return FALSE;
}

gboolean OnTouch(GtkWidget*, GdkEventTouch* event, gpointer data) {
  if (event->type == GDK_TOUCH_BEGIN) NoteUserInput(Owner(data));
  return FALSE;
}

bool GivesNoActivation(const GdkEventKey& event) {
  if (event.is_modifier) return true;
  switch (event.keyval) {
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R:
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R:
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R:
    case GDK_KEY_ISO_Level3_Shift:
    case GDK_KEY_ISO_Level5_Shift:
    case GDK_KEY_Meta_L:
    case GDK_KEY_Meta_R:
    case GDK_KEY_Super_L:
    case GDK_KEY_Super_R:
    case GDK_KEY_Hyper_L:
    case GDK_KEY_Hyper_R:
    case GDK_KEY_Caps_Lock:
    case GDK_KEY_Shift_Lock:
    case GDK_KEY_Num_Lock:
    case GDK_KEY_Scroll_Lock:
    case GDK_KEY_Escape:
      return true;
    default:
      return false;
  }
}

// Whether the X server's time `time` comes before `reference` (it wraps).
bool Before(guint32 time, guint32 reference) { return static_cast<gint32>(time - reference) < 0; }

gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
  WebViewWindow& window = Owner(data);
  const guint16 key = event->hardware_keycode;
  // WebKit hands a key that the page left alone back to GTK, which delivers
  // the same press again, maybe after its release: never a new input.
  // (X11 key codes start at 8: none is 0.)
  if (window.last_key != 0 && (Before(event->time, window.last_key_time) ||
                               (event->time == window.last_key_time && key == window.last_key))) {
    return FALSE;
  }
  const bool repeat = key == window.last_key && window.last_key_down;
  window.last_key = key;
  window.last_key_time = event->time;
  window.last_key_down = true;
  if (!repeat && !GivesNoActivation(*event)) NoteUserInput(window);
  return FALSE;
}

gboolean OnKeyRelease(GtkWidget*, GdkEventKey* event, gpointer data) {
  WebViewWindow& window = Owner(data);
  if (event->hardware_keycode == window.last_key && !Before(event->time, window.last_key_time)) {
    window.last_key_down = false;
  }
  return FALSE;
}

// A key released while the window is not focused is never seen released.
gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer data) {
  Owner(data).last_key_down = false;
  return FALSE;
}

}  // namespace

void CountUserInput(WebViewWindow& window) {
  g_signal_connect(window.web_view, "button-press-event", G_CALLBACK(OnButtonPress), &window);
  g_signal_connect(window.web_view, "touch-event", G_CALLBACK(OnTouch), &window);
  g_signal_connect(window.window, "key-press-event", G_CALLBACK(OnKeyPress), &window);
  g_signal_connect(window.window, "key-release-event", G_CALLBACK(OnKeyRelease), &window);
  g_signal_connect(window.window, "focus-out-event", G_CALLBACK(OnFocusOut), &window);
}

}  // namespace velmora::framework::gtk
