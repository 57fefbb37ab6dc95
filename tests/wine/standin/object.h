// Building blocks of the stand-in's COM objects: reference counting for one
// interface, and the handler lists behind add_X / remove_X.
#pragma once

#include <windows.h>

#include <atomic>
#include <map>
#include <vector>

#include "framework/win32/webview2/com.h"
#include "framework/win32/webview2/webview2.h"

namespace velmora::standin {

using webview2::ComRef;

template <class Interface, const GUID& kIid>
class Object : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, kIid) || IsEqualIID(iid, IID_IUnknown)) {
      *object = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  Object() = default;
  virtual ~Object() = default;

 private:
  std::atomic<ULONG> references_{1};
};

// Registered handlers of one event, raised in registration order.
template <class Handler>
class EventList {
 public:
  HRESULT Add(Handler* handler, EventRegistrationToken* token) {
    if (handler == nullptr || token == nullptr) return E_POINTER;
    token->value = next_++;
    handlers_.emplace(token->value, ComRef<Handler>::Retain(handler));
    return S_OK;
  }
  HRESULT Remove(EventRegistrationToken token) {
    handlers_.erase(token.value);
    return S_OK;
  }
  bool empty() const { return handlers_.empty(); }
  void Clear() { handlers_.clear(); }

  // Handlers may remove themselves while they run: raise over a snapshot.
  template <class... Args>
  void Raise(Args... args) {
    std::vector<Handler*> snapshot;
    for (auto& [token, handler] : handlers_) {
      handler->AddRef();
      snapshot.push_back(handler.get());
    }
    for (Handler* handler : snapshot) {
      handler->Invoke(args...);
      handler->Release();
    }
  }

 private:
  std::map<INT64, ComRef<Handler>> handlers_;
  INT64 next_ = 1;
};

}  // namespace velmora::standin
