// Routing the main frame's navigations through the window's navigation
// callback, by way of the hand-over gate (hand_over_gate.cpp); frames are,
// as far as WebKit lets them be, the engine's matter.
//
// WebKitGTK 4.1 (2.50) asks `decide-policy` about the navigations of every
// frame, and its navigation actions carry no main-frame flag. So the main
// frame is told apart where WebKit does tell:
//   - A content filter (main_frame_filter.cpp) holds back from the main
//     frame, before any request leaves, every document the routing keeps
//     out of the window. Such a load fails with the content-blocker policy
//     error, and only main-frame loads reach `load-failed`: there the
//     address is asked about (and handed over when the gate lets it). The
//     page stays. This covers whatever started the load: a link, a form, a
//     script, a meta refresh, a frame setting top.location.
//   - A server redirect is a navigation action of its own, and WebKit has
//     moved the web view's address to its target when it asks (a frame's
//     redirect leaves it alone; a secure target's request also carries
//     Sec-Fetch-Dest: "document"). Those are decided before the redirected
//     request leaves, so a refused chain is handed over at its first
//     sign-in address.
//   - A response of the main frame's main resource says so; it is decided
//     again there (https pages, data:, blob:), without hand-over.
//   - about: documents are never requested, so the filter never sees them.
//     about:blank and the like are decided at the action, for every frame: a
//     frame keeps its initial empty document when refused, but cannot be
//     cleared by navigating it to about:blank. about:srcdoc is what a
//     srcdoc frame loads, so it passes.
//   - Last, each document that the main frame commits is decided again; one
//     that may not stay (a top-level about:srcdoc, or whatever slipped past
//     the rest) sends the window back to the page before it, or to an empty
//     page, and hands nothing over.
//   - An address that WebKit accepts and the routing's parser does not is
//     refused at the action, for every frame, and a main-frame document of
//     such an address that commits anyway is left like the rest: the
//     routing never rests on two parsers agreeing.
// The gate is told whether the engine marks the navigation as the user's
// (an activation without an input event, hand_over_gate.cpp): from the action
// being decided; for a server redirect, whose action WebKit builds from the
// one that started the load, gesture included, as of when that one was seen;
// for a load the filter held back, from the action of that address that the
// window let go just before, if it was the user's.
// WebKit stops the page's loads in flight (fetch included) as soon as a
// main-frame navigation passes its action decision, even one the filter or
// a redirect decision then refuses. So a link that the user activates in the
// main frame's own document (main_frame_activations.cpp tells of it first)
// is decided at the action, and a refusal leaves the page and its requests
// alone; that report counts for the one input event that caused it.
// Everything else goes by the filter, which stops the page's requests in
// flight.
//
// The filter compiles asynchronously: decisions that come before it are held
// and made once it is in place, so the start page waits for it. Should it
// fail, one line goes to standard error and every frame's navigations are
// decided at the action, so the window stays routed without it.
#include <cstdio>
#include <deque>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "state.h"

namespace velmora::framework::gtk {
namespace {

// WebKit's policy error for a load that a content filter blocked.
constexpr int kBlockedByContentFilter = 104;

enum class Mode {
  AwaitingFilter,
  MainFrameOnly,  // the filter is in place
  EveryFrame,     // the filter failed
};

struct Router {
  WebViewWindow* window = nullptr;  // null once the window is gone
  Mode mode = Mode::AwaitingFilter;
  std::vector<WebKitPolicyDecision*> held;  // owned references
  // The latest link that the user activated in the main frame's document,
  // and the input event (the window's count) that did it.
  std::string activated_link;
  std::uint64_t activation_input = 0;
  // The window itself empties the main frame (LeaveDocument); that one
  // navigation to about:blank is its own.
  bool emptying = false;
  // The latest navigations that the engine marked as the user's, newest
  // last: their addresses and when they were seen.
  std::deque<std::pair<std::string, std::int64_t>> user_navigations;
  // When the main frame's current load started: after the action that
  // started it was decided.
  std::int64_t main_load_started = 0;
};

// How many of those are kept: a load the filter holds back fails right
// after its action.
constexpr std::size_t kUserNavigationsKept = 8;

void Apply(WebKitPolicyDecision* decision, bool proceed) {
  if (proceed) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
}

bool IsEngineLocalDocument(const url::Url& url) {
  const std::string_view scheme = url.scheme();
  return scheme == "about" || scheme == "data" || scheme == "blob";
}

bool IsSrcdoc(const url::Url& url) { return url.scheme() == "about" && url.path() == "srcdoc"; }

const char* FetchDestination(WebKitNavigationAction* action) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(webkit_navigation_action_get_request(action));
  return headers ? soup_message_headers_get_one(headers, "Sec-Fetch-Dest") : nullptr;
}

// A server redirect of the main frame: the web view's address already
// follows it when WebKit asks (a frame's redirect leaves it alone); for a
// secure target, the request's Sec-Fetch-Dest also says "document" (a
// frame's says "iframe").
bool IsMainFrameRedirect(WebKitWebView* web_view, WebKitNavigationAction* action, const char* uri) {
  if (!webkit_navigation_action_is_redirect(action)) return false;
  const char* shown = webkit_web_view_get_uri(web_view);
  if (shown != nullptr && std::string_view(shown) == uri) return true;
  const char* destination = FetchDestination(action);
  return destination != nullptr && std::string_view(destination) == "document";
}

// Whether the user activated this link in the main frame's document, with
// the latest input event; each activation answers for one navigation.
bool ActivatedByUser(Router& router, WebKitNavigationAction* action, const char* uri) {
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
      !webkit_navigation_action_is_user_gesture(action) || router.activated_link.empty()) {
    return false;
  }
  const bool current = router.activation_input == router.window->gestures && router.activated_link == uri;
  router.activated_link.clear();
  return current;
}

// The engine's word on the action being decided. WebKit builds a server
// redirect's action from the one that started the load, gesture included:
// its activation was seen with that one, the latest of the user's
// navigations decided before the main frame's load started (so a redirect's
// word counts from there, however late the server answers). One of a load
// whose action was not seen has none.
EngineGesture NoteGesture(Router& router, WebKitNavigationAction* action, const char* uri) {
  EngineGesture gesture = GestureOf(action);
  if (gesture.kind != EngineGesture::Yes) return gesture;
  if (webkit_navigation_action_is_redirect(action)) {
    for (auto seen = router.user_navigations.rbegin(); seen != router.user_navigations.rend(); ++seen) {
      if (seen->second > router.main_load_started) continue;
      gesture.seen = seen->second;
      return gesture;
    }
    return NoGesture();
  }
  router.user_navigations.emplace_back(uri, gesture.seen);
  if (router.user_navigations.size() > kUserNavigationsKept) router.user_navigations.pop_front();
  return gesture;
}

// For a load of `uri` that the filter held back: the engine's word on the
// action that started it, if that was the user's and recent.
EngineGesture HeldBackGesture(Router& router, const char* uri) {
  const std::int64_t now = g_get_monotonic_time();
  for (auto seen = router.user_navigations.rbegin(); seen != router.user_navigations.rend(); ++seen) {
    if (seen->first != uri) continue;
    const EngineGesture gesture{.kind = EngineGesture::Yes, .seen = seen->second};
    router.user_navigations.erase(std::next(seen).base());
    if (now - gesture.seen > kEngineActivationLifetime) break;
    return gesture;
  }
  return NoGesture();
}

void NoteActivation(Router& router, std::string_view link) {
  if (router.window == nullptr) return;
  router.activated_link = link;
  router.activation_input = router.window->gestures;
}

gboolean DecideNavigation(Router& router, WebKitWebView* web_view, WebKitNavigationPolicyDecision* decision) {
  if (router.mode == Mode::AwaitingFilter) {
    router.held.push_back(WEBKIT_POLICY_DECISION(g_object_ref(decision)));
    return TRUE;
  }
  if (router.window == nullptr) {
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return TRUE;
  }
  // A middle or Ctrl click on a link asks for a new window (new_window.cpp).
  if (DecideNewWindowClick(*router.window, decision)) return TRUE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A download link of the page's own bytes saves; the download decides.
  if (TakeDownloadLink(*router.window, uri)) {
    webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
    return TRUE;
  }
  std::optional<url::Url> url = ParseAbsolute(uri);
  if (!url) {
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return TRUE;
  }
  const EngineGesture gesture = NoteGesture(router, action, uri);
  bool ask = false;
  if (router.mode == Mode::EveryFrame) {
    ask = !IsEngineLocalDocument(*url);
  } else if (IsMainFrameRedirect(web_view, action, uri) || ActivatedByUser(router, action, uri)) {
    ask = true;
  } else {
    ask = url->scheme() == "about" && !IsSrcdoc(*url);
  }
  if (ask && router.emptying && url->href() == "about:blank") {
    router.emptying = false;
    ask = false;
  }
  if (!ask) return FALSE;  // the engine's default: it proceeds
  Apply(WEBKIT_POLICY_DECISION(decision), AskNavigation(*router.window, *url, gesture));
  return TRUE;
}

gboolean DecideResponse(Router& router, WebKitResponsePolicyDecision* decision) {
  if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) return FALSE;
  const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
  std::optional<url::Url> url = ParseAbsolute(uri);
  if (url && router.window != nullptr && MayShow(*router.window, *url)) return FALSE;  // the engine's default
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  return TRUE;
}

gboolean OnDecidePolicy(WebKitWebView* web_view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer data) {
  Router& router = *static_cast<Router*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      return DecideNavigation(router, web_view, WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // A link aimed at a new window reaches `create` next, where every
      // new-window request is decided once (window.open reaches only that).
      webkit_policy_decision_use(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      return DecideResponse(router, WEBKIT_RESPONSE_POLICY_DECISION(decision));
  }
  return FALSE;
}

gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, const char* uri, GError* error, gpointer data) {
  Router& router = *static_cast<Router*>(data);
  if (error->domain != WEBKIT_POLICY_ERROR || error->code != kBlockedByContentFilter) return FALSE;
  // The main frame was held back from an address the routing keeps out of
  // the window; asking about it now hands it over where that is due and
  // the gate lets it. Whatever the answer, the load is gone and the page
  // stays as it was.
  std::optional<url::Url> url = ParseAbsolute(uri);
  if (router.window != nullptr && url && MainFrameFilterHoldsBack(router.window->routing, *url)) {
    AskNavigation(*router.window, *url, HeldBackGesture(router, uri));
  }
  return TRUE;  // no error page
}

// Leaves a document that may not stay in the main frame: back to the page
// before it, else to an empty page.
void LeaveDocument(Router& router, WebKitWebView* web_view) {
  if (webkit_web_view_can_go_back(web_view)) {
    webkit_web_view_go_back(web_view);
  } else {
    router.emptying = true;
    webkit_web_view_load_html(web_view, "", nullptr);
  }
}

void OnLoadChanged(WebKitWebView* web_view, WebKitLoadEvent event, gpointer data) {
  Router& router = *static_cast<Router*>(data);
  if (event == WEBKIT_LOAD_STARTED) router.main_load_started = g_get_monotonic_time();
  if (event != WEBKIT_LOAD_COMMITTED) return;
  std::optional<url::Url> url = ParseAbsolute(webkit_web_view_get_uri(web_view));
  // The empty page holds nothing of anyone's; LeaveDocument goes there.
  if (url && url->href() == "about:blank") return;
  if (!url || router.window == nullptr || !MayShow(*router.window, *url)) LeaveDocument(router, web_view);
}

void ReleaseHeld(Router& router, WebKitWebView* web_view, Mode mode) {
  router.mode = mode;
  std::vector<WebKitPolicyDecision*> held = std::move(router.held);
  for (WebKitPolicyDecision* decision : held) {
    if (!DecideNavigation(router, web_view, WEBKIT_NAVIGATION_POLICY_DECISION(decision))) {
      webkit_policy_decision_use(decision);
    }
    g_object_unref(decision);
  }
}

void WriteFilterFailure(const Error& error) {
  const std::string line = "Velmora: the main-frame filter could not be compiled (" + error.text +
                           "); routing the navigations of every frame\n";
  (void)std::fwrite(line.data(), 1, line.size(), stderr);
  (void)std::fflush(stderr);
}

}  // namespace

void ConnectNavigation(WebViewWindow& window) {
  auto* router = new Router;
  router->window = &window;
  // The router lives as long as the web view that calls it.
  g_object_set_data_full(G_OBJECT(window.web_view), "velmora-router", router, [](gpointer data) {
    auto* owned = static_cast<Router*>(data);
    for (WebKitPolicyDecision* decision : owned->held) g_object_unref(decision);
    delete owned;
  });
  WatchAssistiveTechnology();
  g_signal_connect(window.web_view, "decide-policy", G_CALLBACK(OnDecidePolicy), router);
  g_signal_connect(window.web_view, "load-failed", G_CALLBACK(OnLoadFailed), router);
  g_signal_connect(window.web_view, "load-changed", G_CALLBACK(OnLoadChanged), router);
  // The window's record goes before its web view does.
  g_signal_connect(window.web_view, "destroy",
                   G_CALLBACK(+[](GtkWidget*, gpointer data) { static_cast<Router*>(data)->window = nullptr; }),
                   router);
  WatchMainFrameActivations(window.web_view, [router](std::string_view link) { NoteActivation(*router, link); });
  // The web view holds a reference until the compilation ends, so the
  // router is still there.
  WebKitWebView* web_view = window.web_view;
  AddMainFrameFilter(window, [router, web_view](Status status, WebKitUserContentFilter* filter) {
    if (status) WriteFilterFailure(*status);
    if (filter != nullptr && router->window != nullptr) {
      WebViewWindow& owner = *router->window;
      owner.main_frame_filter = webkit_user_content_filter_ref(filter);
      owner.on_destroy.push_back([&owner] {
        webkit_user_content_filter_unref(owner.main_frame_filter);
        owner.main_frame_filter = nullptr;
      });
    }
    ReleaseHeld(*router, web_view, status ? Mode::EveryFrame : Mode::MainFrameOnly);
  });
}

}  // namespace velmora::framework::gtk
