// What the engine may grant a page. Notifications: WebView2 denies them
// when the host leaves its PermissionRequested unanswered (WebView2
// feedback 4488), so the app's own origin (the start page's) is allowed them
// and every other origin, a frame's included, is denied. notifications.cpp
// then shows them as the app's own toasts. Every other kind (camera, microphone,
// location...) is left to the runtime's own prompt, which asks the user and
// remembers the answer in the profile.
#include <memory>
#include <optional>
#include <string>

#include "framework/win32/text.h"
#include "framework/win32/webview2/engine_core.h"
#include "framework/win32/webview2/text.h"
#include "url/url.h"

namespace velmora::webview2 {
namespace {

HRESULT OnPermissionRequested(const WeakCore& weak, ICoreWebView2PermissionRequestedEventArgs* args) {
  const std::shared_ptr<EngineCore> core = weak.lock();
  COREWEBVIEW2_PERMISSION_KIND kind{};
  if (!core || args == nullptr || FAILED(args->get_PermissionKind(&kind)) ||
      kind != COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS) {
    return S_OK;
  }
  LPWSTR uri = nullptr;
  const bool own = SUCCEEDED(args->get_Uri(&uri)) && IsAppOrigin(*core, TakeEngineString(uri));
  return args->put_State(own ? COREWEBVIEW2_PERMISSION_STATE_ALLOW : COREWEBVIEW2_PERMISSION_STATE_DENY);
}

}  // namespace

bool IsAppOrigin(const EngineCore& core, const std::string& address) {
  const std::optional<url::Url> asking = url::Parse(address);
  const std::optional<url::Url> app = url::Parse(framework::win32::Utf16ToUtf8(core.start_url));
  return asking && app && asking->scheme() == "https" && asking->scheme() == app->scheme() &&
         asking->host() == app->host() && asking->port_text() == app->port_text();
}

HRESULT DecidePermissions(EngineCore& core, const WeakCore& weak) {
  const auto handler = PermissionRequestedHandler::Make(
      [weak](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
        return OnPermissionRequested(weak, args);
      });
  return core.webview->add_PermissionRequested(handler.get(), &core.permission_requested);
}

void StopDecidingPermissions(EngineCore& core) {
  if (core.webview) core.webview->remove_PermissionRequested(core.permission_requested);
}

}  // namespace velmora::webview2
