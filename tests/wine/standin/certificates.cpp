// Server certificates the runtime cannot verify (ICoreWebView2_14), as
// Microsoft's reference describes them: NavigationCompleted fails first with
// a certificate status, then ServerCertificateErrorDetected is raised for
// the request (every web resource, after WebResourceRequested), with the
// status, the request's address and an Action that starts as DEFAULT. The
// host may take a deferral and decide later. DEFAULT shows the runtime's
// own warning page for a navigation (which lets the user through) and
// refuses anything else; CANCEL refuses; ALWAYS_ALLOW goes on and is kept
// for the host and certificate for the rest of the session, so the event
// does not come again for it.
#include <algorithm>
#include <functional>

#include "engine.h"

namespace velmora::standin {
namespace {

COREWEBVIEW2_WEB_ERROR_STATUS certificate_failure = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;

std::wstring HostOf(const std::wstring& uri) {
  const std::size_t start = uri.find(L"://");
  if (start == std::wstring::npos) return {};
  const std::size_t end = uri.find_first_of(L"/?#", start + 3);
  return uri.substr(start + 3, end == std::wstring::npos ? std::wstring::npos : end - start - 3);
}

class Deferral final : public Object<ICoreWebView2Deferral, IID_ICoreWebView2Deferral> {
 public:
  explicit Deferral(std::function<void()> done) : done_(std::move(done)) {}
  HRESULT STDMETHODCALLTYPE Complete() override {
    if (!done_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    std::exchange(done_, nullptr)();
    return S_OK;
  }

 private:
  std::function<void()> done_;
};

class CertificateErrorArgs final : public Object<ICoreWebView2ServerCertificateErrorDetectedEventArgs,
                                                 IID_ICoreWebView2ServerCertificateErrorDetectedEventArgs> {
 public:
  using Decision = std::function<void(COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION)>;
  CertificateErrorArgs(std::wstring uri, COREWEBVIEW2_WEB_ERROR_STATUS status, Decision decided)
      : uri_(std::move(uri)), status_(status), decided_(std::move(decided)) {}
  COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION action() const { return action_; }
  bool deferred() const { return deferred_; }
  void Decided() { decided_(action_); }

  HRESULT STDMETHODCALLTYPE get_ErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override {
    if (status == nullptr) return E_POINTER;
    *status = status_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_RequestUri(LPWSTR* uri) override {
    if (uri == nullptr) return E_POINTER;
    *uri = EngineString(uri_);
    return S_OK;
  }
  // The stand-in has no certificate to show.
  HRESULT STDMETHODCALLTYPE get_ServerCertificate(ICoreWebView2Certificate**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Action(COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION* action) override {
    if (action == nullptr) return E_POINTER;
    *action = action_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Action(COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION action) override {
    if (action < COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_ALWAYS_ALLOW ||
        action > COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_DEFAULT) {
      return E_INVALIDARG;
    }
    action_ = action;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
    if (deferral == nullptr) return E_POINTER;
    if (deferred_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    deferred_ = true;
    AddRef();
    *deferral = new Deferral([this] {
      Decided();
      Release();
    });
    return S_OK;
  }

 private:
  std::wstring uri_;
  COREWEBVIEW2_WEB_ERROR_STATUS status_;
  Decision decided_;
  COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION action_ = COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_DEFAULT;
  bool deferred_ = false;
};

const char* ActionName(COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION action) {
  switch (action) {
    case COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_ALWAYS_ALLOW: return "allow";
    case COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_CANCEL: return "cancel";
    default: return "default";
  }
}

}  // namespace

COREWEBVIEW2_WEB_ERROR_STATUS CertificateFailure() { return certificate_failure; }
void SetCertificateFailure(COREWEBVIEW2_WEB_ERROR_STATUS status) { certificate_failure = status; }

bool WebView::CertificateFailsFor(const std::wstring& uri) const {
  if (certificate_failure == COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN || !uri.starts_with(L"https://")) return false;
  return std::find(allowed_certificate_hosts_.begin(), allowed_certificate_hosts_.end(), HostOf(uri)) ==
         allowed_certificate_hosts_.end();
}

void WebView::RaiseServerCertificateErrorDetected(const std::wstring& uri, COREWEBVIEW2_WEB_ERROR_STATUS status,
                                                  bool navigation) {
  AddRef();  // until the host decided, deferral or not
  ComRef<CertificateErrorArgs> args(new CertificateErrorArgs(
      uri, status, [this, uri, status, navigation](COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION action) {
        Record("certificate-error " + Escape(Utf8(uri)) + " status=" + std::to_string(static_cast<int>(status)) +
               " action=" + ActionName(action));
        if (action == COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_ALWAYS_ALLOW) {
          allowed_certificate_hosts_.push_back(HostOf(uri));
        } else if (action == COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_DEFAULT && navigation) {
          Record("interstitial " + Escape(Utf8(uri)));
        }
        Release();
      }));
  certificate_error_detected_.Raise(static_cast<ICoreWebView2*>(this),
                                    static_cast<ICoreWebView2ServerCertificateErrorDetectedEventArgs*>(args.get()));
  if (!args->deferred()) args->Decided();
}

}  // namespace velmora::standin
