// A server certificate the engine cannot verify is never passed. For the
// main frame's document the request is cancelled (no warning page with a
// way through, and no decision the engine could keep for the session), and
// the shell's page that says the connection is not secure is shown at the
// failed address: the next request of that document is answered with the
// page (WebResourceRequested), so that a reload, the page's button or the
// window's own retries (2 s, doubling to a minute) load the address itself
// again. A frame's document or a sub-resource keeps the engine's default,
// which refuses it. Runtimes without ServerCertificateErrorDetected
// (ICoreWebView2_14) keep their own warning page.
#include <objbase.h>
#include <shlwapi.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "framework/load_failure_page.h"
#include "framework/win32/webview2/engine_core.h"

namespace velmora::webview2 {

constexpr UINT kFirstCertificateRetry = 2'000;  // ms
constexpr UINT kLastCertificateRetry = 60'000;  // ms

struct CertificateWatch {
  ComRef<ICoreWebView2_14> webview14;
  EventRegistrationToken detected{};
  EventRegistrationToken navigation_starting{};
  EventRegistrationToken navigation_completed{};
  EventRegistrationToken resource_requested{};
  std::wstring main_document;  // the main frame's latest navigation
  std::wstring failed;         // whose secure connection failed; the page shows there
  bool answer_next = false;    // its next document request gets the page
  std::optional<UINT64> page_navigation;
  UINT next_retry = kFirstCertificateRetry;
  UINT_PTR timer = 0;
};

namespace {

using CertificateErrorHandler =
    ComCallback<ICoreWebView2ServerCertificateErrorDetectedEventHandler,
                IID_ICoreWebView2ServerCertificateErrorDetectedEventHandler, ICoreWebView2*,
                ICoreWebView2ServerCertificateErrorDetectedEventArgs*>;

std::wstring TakeEngineString16(LPWSTR text) {
  std::wstring taken = text != nullptr ? text : L"";
  CoTaskMemFree(text);
  return taken;
}

std::map<UINT_PTR, WeakCore>& RetryTimers() {
  static std::map<UINT_PTR, WeakCore> timers;
  return timers;
}

void CancelRetry(CertificateWatch& watch) {
  if (watch.timer == 0) return;
  KillTimer(nullptr, watch.timer);
  RetryTimers().erase(watch.timer);
  watch.timer = 0;
}

void CALLBACK OnRetryDue(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  const auto found = RetryTimers().find(timer);
  if (found == RetryTimers().end()) return;
  const std::shared_ptr<EngineCore> core = found->second.lock();
  RetryTimers().erase(found);
  if (!core || !core->certificates || core->certificates->timer != timer) return;
  core->certificates->timer = 0;
  ReloadAsProgram(*core);
}

void ScheduleRetry(CertificateWatch& watch, const WeakCore& weak) {
  CancelRetry(watch);
  watch.timer = SetTimer(nullptr, 0, watch.next_retry, OnRetryDue);
  if (watch.timer != 0) RetryTimers()[watch.timer] = weak;
  watch.next_retry = std::min(watch.next_retry * 2, kLastCertificateRetry);
}

// From the loop: the failed address again, answered with the page.
void ShowSecureConnectionPage(EngineCore& core) {
  CertificateWatch& watch = *core.certificates;
  if (watch.failed.empty()) return;
  watch.answer_next = true;
  core.webview->AddWebResourceRequestedFilter(watch.failed.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT);
  NavigateAsProgram(core, watch.failed.c_str());
}

HRESULT OnCertificateError(const WeakCore& weak, ICoreWebView2ServerCertificateErrorDetectedEventArgs* args) {
  const std::shared_ptr<EngineCore> core = weak.lock();
  if (!core || !core->certificates || args == nullptr) return S_OK;
  LPWSTR uri = nullptr;
  if (FAILED(args->get_RequestUri(&uri))) return S_OK;
  const std::wstring request = TakeEngineString16(uri);
  CertificateWatch& watch = *core->certificates;
  if (request.empty() || request != watch.main_document) return S_OK;  // the engine refuses it itself
  args->put_Action(COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_CANCEL);
  watch.failed = request;
  Defer(*core, [weak] {
    if (const std::shared_ptr<EngineCore> alive = weak.lock(); alive && alive->certificates) {
      ShowSecureConnectionPage(*alive);
    }
  });
  return S_OK;
}

HRESULT OnNavigationStarting(const WeakCore& weak, ICoreWebView2NavigationStartingEventArgs* args) {
  const std::shared_ptr<EngineCore> core = weak.lock();
  if (!core || !core->certificates || args == nullptr) return S_OK;
  CertificateWatch& watch = *core->certificates;
  LPWSTR uri = nullptr;
  if (FAILED(args->get_Uri(&uri))) return S_OK;
  watch.main_document = TakeEngineString16(uri);
  UINT64 id = 0;
  if (watch.answer_next && watch.main_document == watch.failed && SUCCEEDED(args->get_NavigationId(&id))) {
    watch.page_navigation = id;
  }
  return S_OK;
}

HRESULT OnResourceRequested(const WeakCore& weak, ICoreWebView2WebResourceRequestedEventArgs* args) {
  const std::shared_ptr<EngineCore> core = weak.lock();
  if (!core || !core->certificates || !core->environment || args == nullptr) return S_OK;
  CertificateWatch& watch = *core->certificates;
  ComRef<ICoreWebView2WebResourceRequest> request;
  LPWSTR uri = nullptr;
  if (!watch.answer_next || FAILED(args->get_Request(request.put())) || !request || FAILED(request->get_Uri(&uri))) {
    return S_OK;
  }
  if (TakeEngineString16(uri) != watch.failed) return S_OK;
  watch.answer_next = false;
  core->webview->RemoveWebResourceRequestedFilter(watch.failed.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT);
  const std::string page = core->texts != nullptr
                               ? framework::LoadFailurePage(*core->texts, framework::LoadFailure::SecureConnection)
                               : std::string();
  ComRef<IStream> content(
      SHCreateMemStream(reinterpret_cast<const BYTE*>(page.data()), static_cast<UINT>(page.size())));
  ComRef<ICoreWebView2WebResourceResponse> response;
  // Never kept: the next request of the address goes to the network.
  if (SUCCEEDED(core->environment->CreateWebResourceResponse(
          content.get(), 200, L"OK", L"Content-Type: text/html; charset=utf-8\r\nCache-Control: no-store",
          response.put())) &&
      response) {
    args->put_Response(response.get());
  }
  return S_OK;
}

HRESULT OnNavigationCompleted(const WeakCore& weak, ICoreWebView2NavigationCompletedEventArgs* args) {
  const std::shared_ptr<EngineCore> core = weak.lock();
  if (!core || !core->certificates || args == nullptr) return S_OK;
  CertificateWatch& watch = *core->certificates;
  UINT64 id = 0;
  BOOL success = FALSE;
  if (FAILED(args->get_NavigationId(&id)) || FAILED(args->get_IsSuccess(&success))) return S_OK;
  if (watch.page_navigation == id) {
    // The page is shown: try the address again by itself, less often each time.
    watch.page_navigation.reset();
    if (success) ScheduleRetry(watch, weak);
  } else if (success) {
    watch.failed.clear();
    watch.next_retry = kFirstCertificateRetry;
    CancelRetry(watch);
  }
  return S_OK;
}

}  // namespace

HRESULT RefuseCertificateErrors(EngineCore& core, const WeakCore& weak) {
  auto watch = std::make_shared<CertificateWatch>();
  if (FAILED(core.webview->QueryInterface(IID_ICoreWebView2_14, reinterpret_cast<void**>(watch->webview14.put()))) ||
      !watch->webview14) {
    return E_NOINTERFACE;
  }
  const auto detected = CertificateErrorHandler::Make(
      [weak](ICoreWebView2*, ICoreWebView2ServerCertificateErrorDetectedEventArgs* args) {
        return OnCertificateError(weak, args);
      });
  const auto starting = NavigationStartingHandler::Make(
      [weak](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
        return OnNavigationStarting(weak, args);
      });
  const auto completed = NavigationCompletedHandler::Make(
      [weak](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
        return OnNavigationCompleted(weak, args);
      });
  const auto requested = WebResourceRequestedHandler::Make(
      [weak](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
        return OnResourceRequested(weak, args);
      });
  HRESULT result = core.webview->add_NavigationStarting(starting.get(), &watch->navigation_starting);
  if (SUCCEEDED(result)) result = core.webview->add_NavigationCompleted(completed.get(), &watch->navigation_completed);
  if (SUCCEEDED(result)) {
    result = core.webview->add_WebResourceRequested(requested.get(), &watch->resource_requested);
  }
  if (SUCCEEDED(result)) result = watch->webview14->add_ServerCertificateErrorDetected(detected.get(), &watch->detected);
  core.certificates = std::move(watch);
  return result;
}

void StopRefusingCertificateErrors(EngineCore& core) {
  if (!core.certificates) return;
  CertificateWatch& watch = *core.certificates;
  CancelRetry(watch);
  if (core.webview) {
    watch.webview14->remove_ServerCertificateErrorDetected(watch.detected);
    core.webview->remove_NavigationStarting(watch.navigation_starting);
    core.webview->remove_NavigationCompleted(watch.navigation_completed);
    core.webview->remove_WebResourceRequested(watch.resource_requested);
  }
  core.certificates.reset();
}

}  // namespace velmora::webview2
