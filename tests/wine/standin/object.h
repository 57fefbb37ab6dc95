// Building blocks of the stand-in's COM objects: reference counting for one
// interface (the binding's own), and the handler lists behind add_X / remove_X.
#pragma once

#include <windows.h>

#include <map>
#include <vector>

#include "framework/win32/webview2/com.h"
#include "framework/win32/webview2/webview2.h"

namespace velmora::standin {

using webview2::ComRef;

// A stand-in object implementing one interface, counted as the binding's own.
template <class Interface, const GUID& kIid>
using Object = webview2::ComObject<Interface, kIid>;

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
