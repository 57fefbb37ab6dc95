// The page's navigations, new-window requests and title, and the web view's
// focus, handed to the window layer's callbacks.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "framework/win32/webview2/engine_core.h"
#include "framework/win32/webview2/text.h"
#include "url/url.h"

namespace velmora::webview2 {
namespace {

std::optional<url::Url> ParseEngineAddress(LPWSTR uri) {
  const std::string text = TakeEngineString(uri);
  return url::Parse(text);
}

bool IsUserInitiated(auto& args) {
  BOOL user_initiated = FALSE;
  return SUCCEEDED(args.get_IsUserInitiated(&user_initiated)) && user_initiated;
}

// The engine's answer is a cancel only when it took it: a navigation whose
// cancel failed goes on, and is handed over nowhere.
bool Cancel(ICoreWebView2NavigationStartingEventArgs& args) { return SUCCEEDED(args.put_Cancel(TRUE)); }

std::optional<COREWEBVIEW2_NAVIGATION_KIND> KindOf(ICoreWebView2NavigationStartingEventArgs& args) {
  ComRef<ICoreWebView2NavigationStartingEventArgs3> args3;
  COREWEBVIEW2_NAVIGATION_KIND kind{};
  if (FAILED(args.QueryInterface(IID_ICoreWebView2NavigationStartingEventArgs3,
                                 reinterpret_cast<void**>(args3.put()))) ||
      !args3 || FAILED(args3->get_NavigationKind(&kind))) {
    return std::nullopt;
  }
  return kind;
}

// When the user started this navigation, as far as the engine can tell: the
// moment it first started, if IsUserInitiated and it is not one of the
// program's own navigations or a redirect of one (hand_over.cpp), which the
// engine reports so too.
std::optional<ULONGLONG> UserActivation(EngineCore& core, ICoreWebView2NavigationStartingEventArgs& args,
                                        std::string address) {
  NavigationStartFacts facts;
  BOOL redirected = FALSE;
  // Without its id a navigation cannot be told from the program's own.
  if (FAILED(args.get_NavigationId(&facts.id)) || FAILED(args.get_IsRedirected(&redirected))) return std::nullopt;
  facts.redirected = redirected != FALSE;
  facts.kind = KindOf(args);
  facts.address = std::move(address);
  const std::optional<ULONGLONG> started = FirstStartUnlessProgram(core, facts);
  if (!started || !IsUserInitiated(args)) return std::nullopt;
  return started;
}

// Top-level navigations, server redirects included. An address that cannot
// be read or does not parse as an absolute URL is refused: the routing must
// not rest on the engine's parser agreeing with ours. One that the routing
// hands to the system is cancelled here and handed over from the loop;
// every other is decided here.
HRESULT OnNavigationStarting(const WeakCore& weak, ICoreWebView2NavigationStartingEventArgs* args) {
  const std::shared_ptr<EngineCore> core = weak.lock();
  if (!core || args == nullptr || !core->events.on_navigation) return S_OK;
  LPWSTR uri = nullptr;
  const bool read = SUCCEEDED(args->get_Uri(&uri));
  const std::string text = read ? TakeEngineString(uri) : std::string();
  std::optional<url::Url> target = read ? url::Parse(text) : std::nullopt;
  const std::optional<ULONGLONG> activation = UserActivation(*core, *args, target ? std::string(target->href()) : text);
  if (!target) {
    Cancel(*args);
  } else if (framework::HandsOver(core->routing, *target)) {
    if (Cancel(*args)) HandOverLater(*core, weak, std::move(*target), HandOverPath::Navigation, activation);
  } else if (!core->events.on_navigation(*target)) {
    Cancel(*args);
  }
  return S_OK;
}

// Deny marks the request handled without a window, so none opens; Allow
// leaves it to the engine, which opens a popup of its own. WebView2 blocks
// no popups itself: a request that no click or key press started
// (IsUserInitiated) is denied before anyone is asked, as a browser's popup
// blocker would, and so is a second window for one input of the user
// (hand_over.cpp). So is an address that does not parse. A hand-over is
// denied here and made from the loop, if the permit or the page's
// activation allows.
HRESULT OnNewWindowRequested(const WeakCore& weak, ICoreWebView2NewWindowRequestedEventArgs* args) {
  const std::shared_ptr<EngineCore> core = weak.lock();
  if (!core || args == nullptr) return S_OK;
  const bool user_initiated = IsUserInitiated(*args);
  if (!user_initiated) return args->put_Handled(TRUE);
  LPWSTR uri = nullptr;
  std::optional<url::Url> target;
  if (SUCCEEDED(args->get_Uri(&uri))) target = ParseEngineAddress(uri);
  if (!target) return args->put_Handled(TRUE);
  if (!core->events.on_new_window) return S_OK;
  if (framework::HandsOver(core->routing, *target)) {
    if (SUCCEEDED(args->put_Handled(TRUE))) {
      HandOverLater(*core, weak, std::move(*target), HandOverPath::NewWindow, GetTickCount64());
    }
    return S_OK;
  }
  if (!MayOpenWindow(*core, user_initiated)) return args->put_Handled(TRUE);
  const framework::NewWindowAnswer answer =
      core->events.on_new_window(std::move(*target), framework::WindowFeatures{});
  if (answer == framework::NewWindowAnswer::Deny) return args->put_Handled(TRUE);
  WindowOpened(*core);
  return S_OK;
}

HRESULT OnDocumentTitleChanged(const WeakCore& weak, ICoreWebView2* sender) {
  const std::shared_ptr<EngineCore> core = weak.lock();
  if (!core || sender == nullptr || !core->events.on_document_title) return S_OK;
  LPWSTR title = nullptr;
  if (FAILED(sender->get_DocumentTitle(&title))) return S_OK;
  core->events.on_document_title(TakeEngineString(title));
  return S_OK;
}

HRESULT OnFocusChanged(const WeakCore& weak, bool gained) {
  const std::shared_ptr<EngineCore> core = weak.lock();
  if (core && core->events.on_focus) core->events.on_focus(gained);
  return S_OK;
}

}  // namespace

HRESULT AttachPageEvents(EngineCore& core, const WeakCore& weak) {
  const auto navigation = NavigationStartingHandler::Make(
      [weak](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
        return OnNavigationStarting(weak, args);
      });
  const auto new_window = NewWindowRequestedHandler::Make(
      [weak](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
        return OnNewWindowRequested(weak, args);
      });
  const auto title = DocumentTitleChangedHandler::Make(
      [weak](ICoreWebView2* sender, IUnknown*) { return OnDocumentTitleChanged(weak, sender); });
  const auto got_focus = FocusChangedHandler::Make(
      [weak](ICoreWebView2Controller*, IUnknown*) { return OnFocusChanged(weak, true); });
  const auto lost_focus = FocusChangedHandler::Make(
      [weak](ICoreWebView2Controller*, IUnknown*) { return OnFocusChanged(weak, false); });

  HRESULT result = core.webview->add_NavigationStarting(navigation.get(), &core.navigation_starting);
  if (SUCCEEDED(result)) {
    result = core.webview->add_NewWindowRequested(new_window.get(), &core.new_window_requested);
  }
  if (SUCCEEDED(result)) {
    result = core.webview->add_DocumentTitleChanged(title.get(), &core.document_title_changed);
  }
  if (SUCCEEDED(result)) result = core.controller->add_GotFocus(got_focus.get(), &core.got_focus);
  if (SUCCEEDED(result)) result = core.controller->add_LostFocus(lost_focus.get(), &core.lost_focus);
  return result;
}

void DetachPageEvents(EngineCore& core) {
  if (core.webview) {
    core.webview->remove_NavigationStarting(core.navigation_starting);
    core.webview->remove_NewWindowRequested(core.new_window_requested);
    core.webview->remove_DocumentTitleChanged(core.document_title_changed);
  }
  if (core.controller) {
    core.controller->remove_GotFocus(core.got_focus);
    core.controller->remove_LostFocus(core.lost_focus);
  }
}

}  // namespace velmora::webview2
