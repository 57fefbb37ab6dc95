// Engine settings for a window that shows one web app rather than the web
// at large. Everything else keeps WebKit's defaults.
#include "state.h"

namespace velmora::framework::gtk {

void ApplyEngineSettings(WebKitWebView* web_view, WebKitWebContext* context) {
  WebKitSettings* settings = webkit_web_view_get_settings(web_view);
  // WebKit's own popup blocker: a script opens a window only from a user
  // gesture. new_window.cpp then allows one window per gesture.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // The page is drawn by the CPU rather than composited through OpenGL: an
  // app of forms and lists looks and scrolls the same, and the web process
  // needs a third of the memory (no GL driver state, which on a machine
  // without a GPU is a software rasteriser in every process).
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // One app, no history to go back through: the cache model of a
  // single-document app keeps no page cache and a small memory cache.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
}

}  // namespace velmora::framework::gtk
