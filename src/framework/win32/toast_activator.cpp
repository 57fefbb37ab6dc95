#include "framework/win32/toast_activator.h"

#include <atomic>

#include "framework/win32/app.h"

namespace velmora::framework::win32 {
namespace {

// INotificationActivationCallback (NotificationActivationCallback.h, which
// mingw-w64 does not ship).
struct NotificationUserInput {
  LPCWSTR key;
  LPCWSTR value;
};
struct INotificationActivationCallback : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Activate(LPCWSTR app_id, LPCWSTR arguments, const NotificationUserInput* data,
                                             ULONG count) = 0;
};
constexpr GUID kIidActivationCallback = {0x53e31837, 0x6600, 0x4a81, {0x93, 0x95, 0x75, 0xcf, 0xfe, 0x74, 0x6f, 0x94}};

// One object answers both as the class object and as the activator: it
// holds nothing of a caller's.
class Activator final : public IClassFactory, public INotificationActivationCallback {
 public:
  explicit Activator(App& app) : app_(app) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *object = static_cast<IClassFactory*>(this);
    } else if (IsEqualIID(iid, kIidActivationCallback)) {
      *object = static_cast<INotificationActivationCallback*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return QueryInterface(iid, object);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

  // Called in the loop's apartment, so on its thread.
  HRESULT STDMETHODCALLTYPE Activate(LPCWSTR, LPCWSTR, const NotificationUserInput*, ULONG) override {
    for (const auto& window : app_.windows) {
      if (!window->destroyed) {
        BringWindowToFront(window->handle);
        break;
      }
    }
    return S_OK;
  }

 private:
  ~Activator() = default;
  App& app_;
  std::atomic<ULONG> references_{1};
};

}  // namespace

ToastActivator::ToastActivator(App& app) {
  CLSID clsid{};
  if (FAILED(CLSIDFromString(kToastActivatorClsid, &clsid))) return;
  Activator* activator = new Activator(app);
  if (FAILED(CoRegisterClassObject(clsid, static_cast<IClassFactory*>(activator), CLSCTX_LOCAL_SERVER,
                                   REGCLS_MULTIPLEUSE, &cookie_))) {
    cookie_ = 0;
  } else {
    // Started by COM for a click in the notification centre, the process is
    // COM's server: held while the window lives, so that COM does not end it
    // as an idle server.
    CoAddRefServerProcess();
  }
  activator->Release();  // COM holds its own reference while registered
}

ToastActivator::~ToastActivator() {
  if (cookie_ == 0) return;
  CoReleaseServerProcess();
  CoRevokeClassObject(cookie_);
}

void BringWindowToFront(HWND window) {
  if (window == nullptr) return;
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  if (SetForegroundWindow(window) && GetForegroundWindow() == window) return;
  FLASHWINFO flash{};
  flash.cbSize = sizeof flash;
  flash.hwnd = window;
  flash.dwFlags = FLASHW_TRAY | FLASHW_TIMERNOFG;
  FlashWindowEx(&flash);
}

}  // namespace velmora::framework::win32
