// The embedded assets at the framework's local origin, answered through the
// web-resource-requested event. Responses carry a Content-Type and nothing
// else: no Content-Security-Policy, no custom headers.
#include "framework/win32/webview2/local_origin.h"

#include <shlwapi.h>

#include <memory>
#include <optional>
#include <string>

#include "framework/local_origin.h"
#include "framework/win32/webview2/engine_core.h"
#include "framework/win32/text.h"
#include "framework/win32/webview2/text.h"
#include "url/url.h"

namespace velmora::webview2 {
namespace {

ComRef<ICoreWebView2WebResourceResponse> MakeResponse(EngineCore& core, std::string_view key) {
  ComRef<ICoreWebView2WebResourceResponse> response;
  const std::optional<std::string> body =
      core.assets != nullptr ? LookupAsset(*core.assets, key) : std::nullopt;
  if (!body) {
    core.environment->CreateWebResourceResponse(nullptr, 404, L"Not Found", L"", response.put());
    return response;
  }
  ComRef<IStream> content(SHCreateMemStream(reinterpret_cast<const BYTE*>(body->data()),
                                            static_cast<UINT>(body->size())));
  const std::wstring headers = L"Content-Type: " + framework::win32::Utf8ToUtf16(framework::LocalContentType(key));
  core.environment->CreateWebResourceResponse(content.get(), 200, L"OK", headers.c_str(),
                                              response.put());
  return response;
}

HRESULT OnWebResourceRequested(const WeakCore& weak,
                               ICoreWebView2WebResourceRequestedEventArgs* args) {
  const std::shared_ptr<EngineCore> core = weak.lock();
  if (!core || args == nullptr || !core->environment) return S_OK;
  ComRef<ICoreWebView2WebResourceRequest> request;
  LPWSTR uri = nullptr;
  if (FAILED(args->get_Request(request.put())) || !request || FAILED(request->get_Uri(&uri))) {
    return S_OK;
  }
  const std::optional<url::Url> address = url::Parse(TakeEngineString(uri));
  if (!address || address->scheme() != "http" || address->host() != kLocalOriginHost) return S_OK;
  const ComRef<ICoreWebView2WebResourceResponse> response =
      MakeResponse(*core, framework::LocalAssetKey(address->path()));
  if (response) args->put_Response(response.get());
  return S_OK;
}

}  // namespace

HRESULT ServeLocalOrigin(EngineCore& core, const WeakCore& weak) {
  const auto handler = WebResourceRequestedHandler::Make(
      [weak](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
        return OnWebResourceRequested(weak, args);
      });
  HRESULT result =
      core.webview->AddWebResourceRequestedFilter(kLocalOriginFilter, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  if (SUCCEEDED(result)) {
    result = core.webview->add_WebResourceRequested(handler.get(), &core.web_resource_requested);
  }
  return result;
}

void StopServingLocalOrigin(EngineCore& core) {
  if (core.webview) core.webview->remove_WebResourceRequested(core.web_resource_requested);
}

}  // namespace velmora::webview2
