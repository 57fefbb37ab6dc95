// The hand-over gate: every address that reaches the window's callbacks
// passes here, and one that the routing would hand to the system (a sign-in
// page, mailto:, tel:) passes only with the user's hand. However a page tries
// (a script loop, a frame setting top.location, redirects), it launches at
// most one application per input or activation of the user. Held back at
// the gate, an address is refused silently: the callback is not asked, so
// nothing is opened, written or flagged.
//
// Two things count as the user's hand:
//   - The window's one permit, set at start (a page that sends the user to
//     sign-in on its own can do so once) and by each button press, touch or
//     key press that GTK delivers to the window (user_input.cpp): input that
//     no page can make. A hand-over uses it up.
//   - Where no permit is left, an activation that the engine reports without
//     an input event reaching GTK: a screen reader's or voice control's
//     "click" through the accessibility action (WebKit's
//     AccessibilityObject::press runs it under a UserGestureIndicator, so the
//     page sees a trusted click with transient activation, and
//     webkit_navigation_action_is_user_gesture says TRUE), counted once per
//     activation.
//
// Why the second is safe. WebKit marks a navigation as the user's only while
// a gesture token that processes a user gesture is current
// (WebProcess::userGestureTokenIdentifier, Source/WebKit/WebProcess/
// WebProcess.cpp): inside the handler of a trusted event, in timers the
// handler set within UserGestureToken::maximumIntervalForUserGestureForwarding
// (1 s, Source/WebCore/dom/UserGestureIndicator.h), never in a script of its
// own later (the 10 s forwarding after fetch() is media-only and does not
// count there). A page's transient activation lasts
// LocalDOMWindow::defaultTransientActivationDuration (5 s,
// Source/WebCore/page/LocalDOMWindow.cpp); the HTML Standard leaves the
// "transient activation duration" to the browser, at most a few seconds
// (HTML Standard, "Tracking user activation"). So one activation lives at
// most 5 s in the engine. kEngineActivationLifetime (8 s, state.h) lies above
// both with a margin for a busy web process, and short of the time a user
// takes to reach the next link, so that two activations 10 s apart hand over
// twice: an engine activation counts only when no hand-over and no allowed
// new window (however they passed) happened since that long before it was
// first seen. Everything one activation can start falls within that time,
// so it can never launch twice.
//
// What the engine marks and the user did not:
//   - The window's own loads (the start page, reloads after a crash, loads
//     after a failure or when the network returns, going back from a document
//     that may not stay) are API loads: WebKit creates their navigation
//     actions with no gesture token, and a server redirect reuses the action
//     that started the load (PolicyChecker::checkNavigationPolicy takes the
//     DocumentLoader's triggeringAction, Source/WebCore/loader/
//     PolicyChecker.cpp), gesture included: none for the window's loads and
//     their redirects (e2e: a crash's reload redirected to sign-in hands
//     nothing over). This rests on what WebKit reports, since WebKitGTK gives
//     no navigation id to mark the window's loads by; a redirect's activation
//     is the original action's, so it counts from when that was seen.
//   - The window's own script: webkit_web_view_evaluate_javascript runs with
//     a forced user gesture (ForceUserGesture::Yes in
//     webkitWebViewEvaluateJavascriptInternal, Source/WebKit/UIProcess/API/
//     glib/WebKitWebView.cpp; ScriptController::executeScriptInWorld installs
//     the UserGestureIndicator), so what the page does in it looks like the
//     user's. While such a script is on its way, and for the activation's
//     lifetime after it is submitted and after it finished, no engine
//     activation counts.
#include <utility>

#include "state.h"

namespace velmora::framework::gtk {
namespace {

void Spend(WebViewWindow& window) { window.last_spent = g_get_monotonic_time(); }

bool PassesGate(WebViewWindow& window, const url::Url& url, const EngineGesture& gesture) {
  if (!HandsOver(window.routing, url)) return true;
  // The new window that carries it took this request's activation already.
  if (gesture.kind == EngineGesture::Taken) return true;
  if (window.hand_over_permit) {
    window.hand_over_permit = false;
    Spend(window);
    return true;
  }
  return TakeEngineActivation(window, gesture);
}

}  // namespace

void NoteUserInput(WebViewWindow& window) {
  ++window.gestures;
  window.hand_over_permit = true;
}

EngineGesture GestureOf(WebKitNavigationAction* action) {
  if (!webkit_navigation_action_is_user_gesture(action)) return NoGesture();
  return {.kind = EngineGesture::Yes, .seen = g_get_monotonic_time()};
}

bool TakeEngineActivation(WebViewWindow& window, const EngineGesture& gesture) {
  if (gesture.kind != EngineGesture::Yes || window.scripts_running > 0) return false;
  if (window.last_spent && *window.last_spent > gesture.seen - kEngineActivationLifetime) return false;
  Spend(window);
  return true;
}

void NoteAllowedWindow(WebViewWindow& window) { Spend(window); }

void NoteScriptStarted(WebViewWindow& window) {
  ++window.scripts_running;
  Spend(window);
}

void NoteScriptFinished(WebViewWindow& window) {
  if (window.scripts_running > 0) --window.scripts_running;
  Spend(window);
}

bool AskNavigation(WebViewWindow& window, const url::Url& url, const EngineGesture& gesture) {
  if (!PassesGate(window, url, gesture)) return false;
  return !window.on_navigation || window.on_navigation(url);
}

bool AskNewWindow(WebViewWindow& window, url::Url url, const EngineGesture& gesture) {
  if (!PassesGate(window, url, gesture)) return false;
  return !window.on_new_window ||
         window.on_new_window(std::move(url), WindowFeatures{}) == NewWindowAnswer::Allow;
}

bool MayShow(WebViewWindow& window, const url::Url& url) {
  if (HandsOver(window.routing, url)) return false;
  return !window.on_navigation || window.on_navigation(url);
}

}  // namespace velmora::framework::gtk
