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
//     activation, and only while the accessibility bus says assistive
//     technology runs (assistive_technology.cpp): for everyone else the
//     engine's word would only add ways in.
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
// first seen (for a redirect, when the navigation it redirects was).
// Everything one activation can start falls within that time, so it can
// never launch twice. One refused for that reason is told in the notice bar,
// in the shell's words, at most once while the user could still be waiting
// on it: a screen reader's user otherwise hears nothing of it.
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
//     activation counts, and a new window needs an input event made inside
//     that time.
//
// A new window also needs its input event to be recent: within the engine's
// activation span (5 s) of the request, one window per input event.
#include <utility>

#include "state.h"

namespace velmora::framework::gtk {
namespace {

// How long after an input event a new window may still open for it: the
// engine's own activation span.
constexpr std::int64_t kInputSpan = 5 * G_USEC_PER_SEC;

void Spend(WebViewWindow& window) { window.last_spent = g_get_monotonic_time(); }

bool InScriptQuiet(const WebViewWindow& window, std::int64_t now) {
  return window.scripts_running > 0 ||
         (window.script_ended_at && now < *window.script_ended_at + kEngineActivationLifetime);
}

// Once while the user could be waiting on the refused activation: a page's
// loop of tries, or the user's second try, is told no more than the first.
void TellRefused(WebViewWindow& window) {
  const std::int64_t now = g_get_monotonic_time();
  if (window.refusal_told_at && now - *window.refusal_told_at < kEngineActivationLifetime) return;
  window.refusal_told_at = now;
  ShowNotice(window, window.texts.activation_refused);
}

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
  window.input_at = g_get_monotonic_time();
}

EngineGesture GestureOf(WebKitNavigationAction* action) {
  if (!webkit_navigation_action_is_user_gesture(action)) return NoGesture();
  return {.kind = EngineGesture::Yes, .seen = g_get_monotonic_time()};
}

bool TakeEngineActivation(WebViewWindow& window, const EngineGesture& gesture) {
  if (gesture.kind != EngineGesture::Yes) return false;
  if (!(window.assistive_technology ? window.assistive_technology() : AssistiveTechnologyRunning())) return false;
  const bool quiet = window.scripts_running == 0 &&
                     !(window.last_spent && *window.last_spent > gesture.seen - kEngineActivationLifetime);
  if (!quiet) {
    TellRefused(window);
    return false;
  }
  Spend(window);
  return true;
}

bool InputMayOpenWindow(const WebViewWindow& window, bool from_menu) {
  const std::int64_t now = g_get_monotonic_time();
  if (!from_menu && now - window.input_at > kInputSpan) return false;
  return !InScriptQuiet(window, now) || window.input_at >= window.script_quiet_since;
}

void NoteAllowedWindow(WebViewWindow& window) { Spend(window); }

void NoteScriptStarted(WebViewWindow& window) {
  if (!InScriptQuiet(window, g_get_monotonic_time())) window.script_quiet_since = g_get_monotonic_time();
  ++window.scripts_running;
  Spend(window);
}

void NoteScriptFinished(WebViewWindow& window) {
  if (window.scripts_running > 0) --window.scripts_running;
  window.script_ended_at = g_get_monotonic_time();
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
