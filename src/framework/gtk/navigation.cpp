// Routing the main frame's navigations through the window's navigation
// callback.
//
// WebKitGTK 4.1 (2.50) asks `decide-policy` about the navigations of every
// frame, and its navigation actions carry no main-frame flag. So:
//   - Documents that never leave the engine (about:, data:, blob:), which is
//     what a page puts in frames of its own making, are let through at the
//     action. A data: or blob: document is checked again when its response
//     arrives, where WebKit does say whether it is the main frame's main
//     resource; there the callback decides. An about: document is an empty
//     page and is left to the engine.
//   - Every other address goes through the callback before anything is
//     requested, frame or not: any https page of a frame stays, as it would
//     unrouted; a frame that loads a sign-in, mailto: or tel: address is
//     handed over like the main frame would be.
// Server redirects reach `decide-policy` as navigation actions of their own
// (webkit_navigation_action_is_redirect), so they are routed too.
//
// Known limits, for want of a main-frame signal before the request leaves:
// the action's request has no Sec-Fetch-* headers yet (they are added after
// the decision), the frame name is set only for new-window targets, an
// about: document gets no response decision, and the web view's URI and main
// resource still name the old page at WEBKIT_LOAD_STARTED. A web-process
// extension sees Sec-Fetch-Dest ("document" or "iframe") in
// WebKitWebPage::send-request, but only after this decision, and it cannot
// ask the window's callback synchronously. So an https frame on a sign-in
// host is handed over, and the main frame may go to about:blank (refusing
// about:blank at the action would stop frames from being cleared with it).
#include "state.h"

namespace velmora::framework::gtk {
namespace {

bool IsEngineLocalDocument(const url::Url& url) {
  const std::string_view scheme = url.scheme();
  return scheme == "about" || scheme == "data" || scheme == "blob";
}

bool Proceeds(WebViewWindow& window, const url::Url& url) {
  return !window.on_navigation || window.on_navigation(url);
}

gboolean DecideNavigation(WebViewWindow& window, WebKitNavigationPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::optional<url::Url> url = ParseAbsolute(uri);
  // Not an absolute URL, or a document of the engine's own: proceed unasked.
  if (!url || IsEngineLocalDocument(*url)) return FALSE;
  if (Proceeds(window, *url)) {
    webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
  } else {
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  }
  return TRUE;
}

gboolean DecideResponse(WebViewWindow& window, WebKitResponsePolicyDecision* decision) {
  if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) return FALSE;
  const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
  std::optional<url::Url> url = ParseAbsolute(uri);
  if (!url || !IsEngineLocalDocument(*url)) return FALSE;  // decided before it loaded
  if (Proceeds(window, *url)) return FALSE;                // the engine's default handling
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  return TRUE;
}

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer data) {
  WebViewWindow& window = *static_cast<WebViewWindow*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      return DecideNavigation(window, WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // A link aimed at a new window reaches `create` next, where every
      // new-window request is decided once (window.open reaches only that).
      webkit_policy_decision_use(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      return DecideResponse(window, WEBKIT_RESPONSE_POLICY_DECISION(decision));
  }
  return FALSE;
}

}  // namespace

void ConnectNavigation(WebViewWindow& window) {
  g_signal_connect(window.web_view, "decide-policy", G_CALLBACK(OnDecidePolicy), &window);
}

}  // namespace velmora::framework::gtk
