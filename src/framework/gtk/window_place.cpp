// The window's place, kept between starts (framework/window_state.h): on
// close its normal (not maximised) size and position, whether it was
// maximised, the display's scale and the page's zoom go to the state file,
// written whole to a temporary file that is renamed over the old one, so a
// crash or a full disk never leaves half a file. At the next start the
// window comes back so:
//   - positions are kept in the display's pixels and sizes in logical ones
//     (a display whose scale changed keeps the window's logical size);
//   - on X11 the window goes back where it was; a client cannot place its
//     window on Wayland, where only its size and maximised state come back;
//   - a place whose title bar no monitor shows any longer (a monitor
//     unplugged) is centred in the primary monitor's work area, shrunk to
//     fit it as the first start's window is;
//   - a missing, unreadable or malformed file gives the first start's
//     window, without a word.
#include <algorithm>
#include <cmath>

#include "framework/window_fit.h"
#include "state.h"
// After the framework's own names: Xlib's macros (Status) would take them.
#include <gdk/gdkx.h>

namespace velmora::framework::gtk {
namespace {

// Bigger than any state file; a larger one is not ours.
constexpr gsize kMaxStateFile = 4096;
// Below the frame's top edge, where the user takes hold of the title bar.
constexpr int kTitleBarGrip = 8;

WebViewWindow& Owner(gpointer data) { return *static_cast<WebViewWindow*>(data); }

bool PlacedByClient(GtkWindow* window) {
  return GDK_IS_X11_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window)));
}

bool Normal(GdkWindowState state) {
  return (state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_TILED |
                   GDK_WINDOW_STATE_ICONIFIED)) == 0;
}

// The window's normal place, taken each time it changes while the window is
// neither maximised nor otherwise laid out by the window manager.
void NotePlace(WebViewWindow& window) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window.window));
  if (surface == nullptr || !Normal(gdk_window_get_state(surface))) return;
  int width = 0;
  int height = 0;
  gtk_window_get_size(window.window, &width, &height);
  window.normal_place.width = width;
  window.normal_place.height = height;
  if (PlacedByClient(window.window)) gtk_window_get_position(window.window, &window.normal_place.x, &window.normal_place.y);
}

gboolean OnConfigure(GtkWidget*, GdkEventConfigure*, gpointer data) {
  NotePlace(Owner(data));
  return FALSE;
}

gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  WebViewWindow& window = Owner(data);
  // A minimised window keeps whether it comes back maximised.
  if ((event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) != 0) {
    window.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  }
  NotePlace(window);
  return FALSE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  WebViewWindow& window = Owner(data);
  NotePlace(window);
  KeepWindowState(window);
  return FALSE;
}

// Whether a monitor shows the middle of the title bar of a window at `x`,
// `y` (the frame's top-left) that is `width` wide.
bool OnSomeMonitor(GdkDisplay* display, int x, int y, int width) {
  const GdkPoint grip{x + width / 2, y + kTitleBarGrip};
  for (int index = 0; index < gdk_display_get_n_monitors(display); ++index) {
    GdkRectangle area{};
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, index), &area);
    if (grip.x >= area.x && grip.x < area.x + area.width && grip.y >= area.y && grip.y < area.y + area.height) {
      return true;
    }
  }
  return false;
}

GdkMonitor* PrimaryMonitor(GdkDisplay* display) {
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  return primary != nullptr ? primary : gdk_display_get_monitor(display, 0);
}

// The monitor's work area (without panels) where the window manager says
// (_NET_WORKAREA on X11); elsewhere the monitor's whole area.
PixelRect WorkArea(GdkMonitor* monitor) {
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  return PixelRect{area.x, area.y, area.width, area.height};
}

// Sizes the window's content for an outer rectangle `place` with a frame of
// `frame` around it, and moves the frame there where a client may.
void ApplyPlace(WebViewWindow& window, const PixelRect& place, PixelSize frame, bool mapped) {
  const int width = place.width - frame.width;
  const int height = place.height - frame.height;
  if (mapped) {
    gtk_window_resize(window.window, width, height);
  } else {
    gtk_window_set_default_size(window.window, width, height);
  }
  window.normal_place.width = width;
  window.normal_place.height = height;
  if (PlacedByClient(window.window)) {
    // The frame's top left goes to the point given (north-west gravity).
    gtk_window_set_position(window.window, GTK_WIN_POS_NONE);
    gtk_window_move(window.window, place.x, place.y);
    window.normal_place.x = place.x;
    window.normal_place.y = place.y;
  } else {
    gtk_window_set_position(window.window, GTK_WIN_POS_CENTER);
  }
}

// Before it is mapped the window manager's frame is not known: once it is,
// a window that then reaches past the work area is fitted again, frame and
// all.
gboolean OnMappedFit(GtkWidget* widget, GdkEvent*, gpointer data) {
  WebViewWindow& window = Owner(data);
  if (!window.fit_when_mapped) return FALSE;  // once only
  window.fit_when_mapped = false;
  GdkWindow* surface = gtk_widget_get_window(widget);
  GdkMonitor* monitor = PrimaryMonitor(gtk_widget_get_display(widget));
  if (surface == nullptr || monitor == nullptr || !Normal(gdk_window_get_state(surface))) return FALSE;
  GdkRectangle outer{};
  gdk_window_get_frame_extents(surface, &outer);
  int width = 0;
  int height = 0;
  gtk_window_get_size(window.window, &width, &height);
  const PixelRect work = WorkArea(monitor);
  if (outer.x >= work.x && outer.y >= work.y && outer.x + outer.width <= work.x + work.width &&
      outer.y + outer.height <= work.y + work.height) {
    return FALSE;
  }
  const PixelSize frame{std::max(0, outer.width - width), std::max(0, outer.height - height)};
  const PixelRect place =
      FitInWorkArea(work, PixelSize{width + frame.width, height + frame.height},
                    PixelSize{window.min_inner_size.width + frame.width, window.min_inner_size.height + frame.height});
  ApplyPlace(window, place, frame, true);
  return FALSE;
}

// Fits a window of `inner` logical pixels in the primary monitor's work
// area, and again once mapped with its frame.
void FitOnPrimary(WebViewWindow& window, LogicalSize inner) {
  GdkMonitor* monitor = PrimaryMonitor(gtk_widget_get_display(GTK_WIDGET(window.window)));
  if (monitor == nullptr) {
    gtk_window_set_position(window.window, GTK_WIN_POS_CENTER);
    return;
  }
  const PixelRect place = FitInWorkArea(WorkArea(monitor), PixelSize{inner.width, inner.height},
                                        PixelSize{window.min_inner_size.width, window.min_inner_size.height});
  ApplyPlace(window, place, PixelSize{}, false);
  window.fit_when_mapped = true;
  g_signal_connect(window.window, "map-event", G_CALLBACK(OnMappedFit), &window);
}

}  // namespace

std::optional<WindowState> ReadWindowState(const std::filesystem::path& file) {
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(file.c_str(), &contents, &length, nullptr)) return std::nullopt;
  std::optional<WindowState> state;
  if (length <= kMaxStateFile) state = ParseWindowState(std::string_view(contents, length));
  g_free(contents);
  return state;
}

void KeepWindowState(WebViewWindow& window) {
  if (window.state_file.empty() || window.normal_place.width <= 0 || window.normal_place.height <= 0) return;
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window.window));
  WindowState state;
  state.x = window.normal_place.x * scale;
  state.y = window.normal_place.y * scale;
  state.width = window.normal_place.width * scale;
  state.height = window.normal_place.height * scale;
  state.maximized = window.maximized;
  state.dpi = 96 * scale;
  state.zoom = std::clamp(webkit_web_view_get_zoom_level(window.web_view), kMinZoom, kMaxZoom);
  const std::string text = WindowStateText(state);
  const std::string folder = window.state_file.parent_path().string();
  if (!folder.empty()) g_mkdir_with_parents(folder.c_str(), 0700);
  // Written beside the old file and renamed over it.
  g_file_set_contents_full(window.state_file.c_str(), text.data(), static_cast<gssize>(text.size()),
                           G_FILE_SET_CONTENTS_CONSISTENT, 0600, nullptr);
}

void RestoreWindowState(WebViewWindow& window, const WindowState& state) {
  GtkWindow* gtk_window = window.window;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(gtk_window));
  GdkMonitor* primary = PrimaryMonitor(display);
  const int scale = primary != nullptr ? gdk_monitor_get_scale_factor(primary) : 1;
  // The logical size as kept, whatever the scale now; never below the minimum.
  const int width = std::max(static_cast<int>(std::lround(state.width * 96.0 / state.dpi)), window.min_inner_size.width);
  const int height =
      std::max(static_cast<int>(std::lround(state.height * 96.0 / state.dpi)), window.min_inner_size.height);
  gtk_window_set_default_size(gtk_window, width, height);
  window.normal_place = {0, 0, width, height};
  if (PlacedByClient(gtk_window)) {
    // Positions are the display's pixels: the same place at any scale.
    const int x = state.x / scale;
    const int y = state.y / scale;
    gtk_window_set_position(gtk_window, GTK_WIN_POS_NONE);
    if (OnSomeMonitor(display, x, y, width) || primary == nullptr) {
      gtk_window_move(gtk_window, x, y);
      window.normal_place.x = x;
      window.normal_place.y = y;
    } else {
      FitOnPrimary(window, LogicalSize{width, height});
    }
  }
  window.maximized = state.maximized;
  if (state.maximized) gtk_window_maximize(gtk_window);
  webkit_web_view_set_zoom_level(window.web_view, std::clamp(state.zoom, kMinZoom, kMaxZoom));
}

void FitFirstWindow(WebViewWindow& window, LogicalSize inner) { FitOnPrimary(window, inner); }

void KeepWindowPlace(WebViewWindow& window) {
  g_signal_connect(window.window, "configure-event", G_CALLBACK(OnConfigure), &window);
  g_signal_connect(window.window, "window-state-event", G_CALLBACK(OnWindowState), &window);
  g_signal_connect(window.window, "delete-event", G_CALLBACK(OnDelete), &window);
}

}  // namespace velmora::framework::gtk
