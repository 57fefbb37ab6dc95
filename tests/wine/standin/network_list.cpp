// The network the stand-in's pages load over, and a stand-in for the
// system's network list (INetworkListManager) that tells the host of a
// change when the script says so: Wine's own network list never changes.
// The tests register this DLL as the network list's in-process server in
// the prefix (DllGetClassObject); the host that loads it gets the very
// module the engine runs in, so the script drives both.
#include <netlistmgr.h>
#include <ocidl.h>
#include <olectl.h>

#include <vector>

#include "engine.h"

namespace velmora::standin {
namespace {

bool connected = true;
COREWEBVIEW2_WEB_ERROR_STATUS service_failure = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;

std::vector<ComRef<INetworkListManagerEvents>>& Listeners() {
  static std::vector<ComRef<INetworkListManagerEvents>> listeners;
  return listeners;
}

NLM_CONNECTIVITY Connectivity() {
  return connected ? static_cast<NLM_CONNECTIVITY>(NLM_CONNECTIVITY_IPV4_INTERNET | NLM_CONNECTIVITY_IPV6_INTERNET)
                   : NLM_CONNECTIVITY_DISCONNECTED;
}

class ConnectionPoint final : public Object<IConnectionPoint, IID_IConnectionPoint> {
 public:
  explicit ConnectionPoint(IConnectionPointContainer* container)
      : container_(ComRef<IConnectionPointContainer>::Retain(container)) {}

  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
    *iid = IID_INetworkListManagerEvents;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) override {
    *container = container_.get();
    (*container)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
    if (sink == nullptr || cookie == nullptr) return E_POINTER;
    ComRef<INetworkListManagerEvents> listener;
    if (FAILED(sink->QueryInterface(IID_INetworkListManagerEvents, reinterpret_cast<void**>(listener.put())))) {
      return CONNECT_E_CANNOTCONNECT;
    }
    Listeners().push_back(std::move(listener));
    *cookie = static_cast<DWORD>(Listeners().size());
    Record("network-list listening");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
    if (cookie == 0 || cookie > Listeners().size() || !Listeners()[cookie - 1]) return CONNECT_E_NOCONNECTION;
    Listeners()[cookie - 1].reset();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

 private:
  ComRef<IConnectionPointContainer> container_;
};

class NetworkList final : public INetworkListManager, public IConnectionPointContainer {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_INetworkListManager)) {
      *object = static_cast<INetworkListManager*>(this);
    } else if (IsEqualIID(iid, IID_IConnectionPointContainer)) {
      *object = static_cast<IConnectionPointContainer*>(this);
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

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE GetNetworks(NLM_ENUM_NETWORK, IEnumNetworks**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetNetwork(GUID, INetwork**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetNetworkConnections(IEnumNetworkConnections**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetNetworkConnection(GUID, INetworkConnection**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsConnectedToInternet(VARIANT_BOOL* value) override {
    *value = connected ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsConnected(VARIANT_BOOL* value) override {
    *value = connected ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetConnectivity(NLM_CONNECTIVITY* connectivity) override {
    *connectivity = Connectivity();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
    if (point == nullptr) return E_POINTER;
    *point = nullptr;
    if (!IsEqualIID(iid, IID_INetworkListManagerEvents)) return CONNECT_E_NOCONNECTION;
    *point = new ConnectionPoint(this);
    return S_OK;
  }

 private:
  ~NetworkList() = default;
  std::atomic<ULONG> references_{1};
};

class NetworkListFactory final : public Object<IClassFactory, IID_IClassFactory> {
 public:
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    ComRef<NetworkList> list(new NetworkList);
    return list->QueryInterface(iid, object);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

}  // namespace

COREWEBVIEW2_WEB_ERROR_STATUS NetworkFailure() {
  return connected ? service_failure : COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED;
}

bool NetworkConnected() { return connected; }

void SetNetworkConnected(bool now_connected) {
  connected = now_connected;
  // A snapshot: a listener may leave while it is told.
  std::vector<INetworkListManagerEvents*> listeners;
  for (const auto& listener : Listeners()) {
    if (listener) listeners.push_back(listener.get());
  }
  for (INetworkListManagerEvents* listener : listeners) {
    listener->AddRef();
    listener->ConnectivityChanged(Connectivity());
    listener->Release();
  }
}

void SetServiceFailure(COREWEBVIEW2_WEB_ERROR_STATUS status) { service_failure = status; }

}  // namespace velmora::standin

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  using namespace velmora::standin;
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!IsEqualCLSID(clsid, CLSID_NetworkListManager)) return CLASS_E_CLASSNOTAVAILABLE;
  ComRef<NetworkListFactory> factory(new NetworkListFactory);
  return factory->QueryInterface(iid, object);
}

STDAPI DllCanUnloadNow() { return S_FALSE; }
