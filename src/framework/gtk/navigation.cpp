// Routing the main frame's navigations through the window's navigation
// callback; frames are, as far as WebKit lets them be, the engine's matter.
//
// WebKitGTK 4.1 (2.50) asks `decide-policy` about the navigations of every
// frame, and its navigation actions carry no main-frame flag. So the main
// frame is told apart where WebKit does tell:
//   - A content filter (main_frame_filter.cpp) holds back from the main
//     frame, before any request leaves, every document the callback would
//     not let in. Such a load fails with the content-blocker policy error,
//     and only main-frame loads reach `load-failed`: there the callback gets
//     the address (and hands it over). The page stays.
//   - A server redirect is a navigation action of its own, and its request
//     already carries Sec-Fetch-Dest: "document" for the main frame. The
//     callback decides those before the redirected request leaves, so a
//     refused chain is handed over at its first sign-in address.
//   - A response of the main frame's main resource says so; the callback
//     decides what was not decided before (https pages, data:, blob:).
//   - about: documents are never requested, so the filter never sees them.
//     about:blank and the like are decided at the action, for every frame: a
//     frame keeps its initial empty document when refused, but cannot be
//     cleared by navigating it to about:blank. about:srcdoc is what a
//     srcdoc frame loads, so it passes; should the main frame show it, the
//     callback is asked then and a refusal returns to the page before.
// WebKit stops the page's loads in flight (fetch included) as soon as a
// main-frame navigation passes its action decision, even one the filter or
// a redirect decision then refuses. So what the main frame's document
// starts by a link or a form (main_frame_activations.cpp tells of those
// first) is decided at the action, and a refusal leaves the page and its
// requests alone. A script's or a meta refresh's navigation goes by the
// filter, and a redirect is refused after its navigation passed: there the
// page's requests in flight are lost.
//
// The filter compiles asynchronously: decisions that come before it are held
// and made once it is in place, so the start page waits for it. Should it
// fail, one line goes to standard error and every frame's navigations are
// decided at the action, as before the filter.
#include <cstdio>
#include <string>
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

// How long a link activation or form submission of the main frame's
// document stays the likely cause of the next such navigation action.
constexpr gint64 kActivationLifetimeMicroseconds = G_USEC_PER_SEC;

struct Router {
  WebViewWindow* window = nullptr;  // null once the window is gone
  Mode mode = Mode::AwaitingFilter;
  std::vector<WebKitPolicyDecision*> held;  // owned references
  std::string main_frame_decided;           // the main frame's last address asked about at an action
  std::string unmarked_redirect;            // the last redirect target without Sec-Fetch-Dest
  std::string activated_link;               // the main frame's document's last link activation
  gint64 link_time = 0;
  gint64 form_time = 0;                     // its last form submission
};

bool Proceeds(const Router& router, const url::Url& url) {
  if (router.window == nullptr) return false;
  return !router.window->on_navigation || router.window->on_navigation(url);
}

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

bool HasFetchDestination(WebKitNavigationAction* action) { return FetchDestination(action) != nullptr; }

bool IsMainFrameRedirect(WebKitNavigationAction* action) {
  if (!webkit_navigation_action_is_redirect(action)) return false;
  const char* destination = FetchDestination(action);
  return destination != nullptr && std::string_view(destination) == "document";
}

bool IsRecent(gint64 time) {
  return time != 0 && g_get_monotonic_time() - time < kActivationLifetimeMicroseconds;
}

// Whether the main frame's document started this navigation by a link or a
// form; each activation answers for one navigation.
bool StartedByMainFrameDocument(Router& router, WebKitNavigationAction* action, const char* uri) {
  switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
      if (IsRecent(router.link_time) && router.activated_link == uri) {
        router.link_time = 0;
        return true;
      }
      return false;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      if (IsRecent(router.form_time)) {
        router.form_time = 0;
        return true;
      }
      return false;
    default:
      return false;
  }
}

void NoteActivation(Router& router, std::string_view link) {
  if (link.empty()) {
    router.form_time = g_get_monotonic_time();
  } else {
    router.activated_link = link;
    router.link_time = g_get_monotonic_time();
  }
}

gboolean DecideNavigation(Router& router, WebKitNavigationPolicyDecision* decision) {
  if (router.mode == Mode::AwaitingFilter) {
    router.held.push_back(WEBKIT_POLICY_DECISION(g_object_ref(decision)));
    return TRUE;
  }
  // A middle or Ctrl click on a link asks for a new window (new_window.cpp).
  if (router.window != nullptr && DecideNewWindowClick(*router.window, decision)) return TRUE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::optional<url::Url> url = ParseAbsolute(uri);
  if (!url) return FALSE;  // not an absolute URL: proceeds unasked
  bool ask = false;
  if (router.mode == Mode::EveryFrame) {
    ask = !IsEngineLocalDocument(*url);
  } else if (webkit_navigation_action_is_redirect(action) && !HasFetchDestination(action)) {
    // Not a secure target (mailto:, http...): the filter holds it back
    // from the main frame, whose failure then names the redirect's source.
    router.unmarked_redirect = uri;
  } else if (IsMainFrameRedirect(action) || StartedByMainFrameDocument(router, action, uri)) {
    router.main_frame_decided = uri;
    ask = true;
  } else {
    ask = url->scheme() == "about" && !IsSrcdoc(*url);
  }
  if (!ask) return FALSE;  // the engine's default: it proceeds
  Apply(WEBKIT_POLICY_DECISION(decision), Proceeds(router, *url));
  return TRUE;
}

gboolean DecideResponse(Router& router, WebKitResponsePolicyDecision* decision) {
  if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) return FALSE;
  const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
  std::optional<url::Url> url = ParseAbsolute(uri);
  if (!url) return FALSE;
  const bool decided = router.mode == Mode::EveryFrame ? !IsEngineLocalDocument(*url)
                                                       : router.main_frame_decided == uri;
  router.main_frame_decided.clear();
  if (decided || Proceeds(router, *url)) return FALSE;  // the engine's default handling
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  return TRUE;
}

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer data) {
  Router& router = *static_cast<Router*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      return DecideNavigation(router, WEBKIT_NAVIGATION_POLICY_DECISION(decision));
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
  if (error->domain != WEBKIT_POLICY_ERROR || error->code != kBlockedByContentFilter) return FALSE;
  // The main frame was held back from an address the callback keeps out of
  // the window; asking it now hands the address over where that is due.
  // Whatever it answers, the load is gone and the page stays as it was.
  // A held-back redirect fails under its source's address.
  Router& router = *static_cast<Router*>(data);
  std::optional<url::Url> url = ParseAbsolute(uri);
  if (url && !MainFrameFilterHoldsBack(*url)) url = ParseAbsolute(router.unmarked_redirect.c_str());
  router.unmarked_redirect.clear();
  if (url && MainFrameFilterHoldsBack(*url)) Proceeds(router, *url);
  return TRUE;  // no error page
}

void OnLoadChanged(WebKitWebView* web_view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  std::optional<url::Url> url = ParseAbsolute(webkit_web_view_get_uri(web_view));
  if (!url || !IsSrcdoc(*url)) return;
  if (!Proceeds(*static_cast<Router*>(data), *url) && webkit_web_view_can_go_back(web_view)) {
    webkit_web_view_go_back(web_view);
  }
}

void ReleaseHeld(Router& router, Mode mode) {
  router.mode = mode;
  std::vector<WebKitPolicyDecision*> held = std::move(router.held);
  for (WebKitPolicyDecision* decision : held) {
    if (!DecideNavigation(router, WEBKIT_NAVIGATION_POLICY_DECISION(decision))) {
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
  AddMainFrameFilter(window.web_view, [router](Status status) {
    if (status) WriteFilterFailure(*status);
    ReleaseHeld(*router, status ? Mode::EveryFrame : Mode::MainFrameOnly);
  });
}

}  // namespace velmora::framework::gtk
