// Engine settings for a window that shows one web app rather than the web
// at large. Everything else keeps WebKit's defaults.
#include <cstdlib>
#include <string_view>

#include "state.h"

namespace velmora::framework::gtk {

void ApplyEngineSettings(WebKitWebView* web_view) {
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
  // The page may ask for the microphone and the camera (getUserMedia), as
  // in WebView2: permissions.cpp asks the user when the app's own origin
  // asks, and refuses every other origin and any share of the screen.
  webkit_settings_set_enable_media_stream(settings, TRUE);
  // Tests on a machine without a microphone or camera ask for WebKit's
  // synthetic ones (VELMORA_MOCK_CAPTURE_DEVICES=1): the same questions and
  // answers, over a tone and a test picture.
  if (const char* mock = std::getenv("VELMORA_MOCK_CAPTURE_DEVICES"); mock != nullptr && std::string_view(mock) == "1") {
    webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
  }
  // The cache model stays WebKit's default: the single-document model makes
  // the start to the page's load some 60 ms slower and saves no memory.
}

}  // namespace velmora::framework::gtk
