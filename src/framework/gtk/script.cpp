// Script evaluation in a window's web view, without waiting for a result.
// WebKitGTK runs such a script with a forced user gesture, so the gate is told
// when it is submitted and when it has run: what the page does meanwhile, and
// shortly after, is no activation of the user's (hand_over_gate.cpp).
#include "state.h"

namespace velmora::framework {
namespace {

constexpr const char* kWindowKey = "velmora-script-window";

void OnFinished(GObject* source, GAsyncResult* result, gpointer) {
  // The result and any exception stay in the page.
  if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr)) {
    g_object_unref(value);
  }
  // The web view outlives its window's record while the evaluation holds it.
  if (auto* window = static_cast<WebViewWindow*>(g_object_get_data(source, kWindowKey))) {
    gtk::NoteScriptFinished(*window);
  }
}

}  // namespace

Status EvaluateScript(WebViewWindow& window, std::string script) {
  if (window.web_view == nullptr) return Error{"the web view is gone"};
  if (g_object_get_data(G_OBJECT(window.web_view), kWindowKey) == nullptr) {
    g_object_set_data(G_OBJECT(window.web_view), kWindowKey, &window);
    window.on_destroy.push_back([web_view = window.web_view] {
      g_object_set_data(G_OBJECT(web_view), kWindowKey, nullptr);
    });
  }
  gtk::NoteScriptStarted(window);
  webkit_web_view_evaluate_javascript(window.web_view, script.data(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, OnFinished, nullptr);
  return std::nullopt;
}

}  // namespace velmora::framework
