// Building blocks of the toast stand-in's objects: an owning pointer,
// reference counting and the IInspectable part shared by every object, and
// the handler lists behind add_X / remove_X.
#pragma once

#include <windows.h>

#include <eventtoken.h>
#include <inspectable.h>
#include <winstring.h>

#include <atomic>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

#include "toast_abi.h"

namespace velmora::toast_standin {

// Owns one reference.
template <class T>
class Ref {
 public:
  Ref() = default;
  // Takes over a reference the caller already holds.
  static Ref Adopt(T* raw) {
    Ref ref;
    ref.raw_ = raw;
    return ref;
  }
  static Ref Retain(T* raw) {
    if (raw != nullptr) raw->AddRef();
    return Adopt(raw);
  }
  Ref(const Ref& other) : raw_(other.raw_) {
    if (raw_ != nullptr) raw_->AddRef();
  }
  Ref(Ref&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(raw_, other.raw_);
    return *this;
  }
  ~Ref() {
    if (raw_ != nullptr) raw_->Release();
  }

  T* get() const { return raw_; }
  T* operator->() const { return raw_; }
  explicit operator bool() const { return raw_ != nullptr; }
  // Gives the reference to the caller, as an out parameter does.
  T* Detach() { return std::exchange(raw_, nullptr); }
  // For a call that fills an out parameter; what was held is let go.
  T** Put() {
    *this = Ref();
    return &raw_;
  }

 private:
  T* raw_ = nullptr;
};

// The interface iid of an object, or an empty Ref when it has none.
template <class T>
Ref<T> Query(IUnknown* object, REFIID iid) {
  void* raw = nullptr;
  if (object == nullptr || FAILED(object->QueryInterface(iid, &raw))) return {};
  return Ref<T>::Adopt(static_cast<T*>(raw));
}

// A WinRT object implementing Interfaces (the first one is its identity as
// IUnknown and IInspectable). Events are raised on a thread of the
// stand-in's own, so the count is atomic.
template <class... Interfaces>
class Object : public Interfaces... {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = Find(iid);
    if (*out == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // Nobody here asks an object what it implements; an empty list is allowed.
  HRESULT STDMETHODCALLTYPE GetIids(ULONG* count, IID** iids) override {
    if (count == nullptr || iids == nullptr) return E_POINTER;
    *count = 0;
    *iids = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING* name) override {
    if (name == nullptr) return E_POINTER;
    return WindowsCreateString(class_name_, static_cast<UINT32>(wcslen(class_name_)), name);
  }
  HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel* level) override {
    if (level == nullptr) return E_POINTER;
    *level = BaseTrust;
    return S_OK;
  }

 protected:
  explicit Object(const wchar_t* class_name) : class_name_(class_name) {}
  virtual ~Object() = default;

  // The pointer to hand out for iid, or null: each class lists its own
  // interfaces; IUnknown, IInspectable and IAgileObject (no methods: any
  // of its pointers will do) are answered here.
  virtual void* Find(REFIID iid);
  template <class Interface>
  void* As() {
    return static_cast<Interface*>(this);
  }

 private:
  std::atomic<ULONG> references_{1};
  const wchar_t* class_name_;
};

template <class... Interfaces>
void* Object<Interfaces...>::Find(REFIID iid) {
  using Identity = std::tuple_element_t<0, std::tuple<Interfaces...>>;
  if (IsEqualGUID(iid, __uuidof(IUnknown)) || IsEqualGUID(iid, __uuidof(IInspectable)) ||
      IsEqualGUID(iid, toast_abi::kIidAgileObject)) {
    return static_cast<IInspectable*>(static_cast<Identity*>(this));
  }
  return nullptr;
}

// Makes an object holding one reference, for the caller to own.
template <class T, class... Arguments>
Ref<T> Make(Arguments&&... arguments) {
  return Ref<T>::Adopt(new T(std::forward<Arguments>(arguments)...));
}

// Registered handlers of one event, raised in registration order. Windows
// raises toast events on a thread of its own while the program may add or
// remove handlers, so the list is locked; handlers run outside the lock, as
// a handler may remove itself.
template <class Handler>
class Handlers {
 public:
  HRESULT Add(Handler* handler, EventRegistrationToken* token) {
    if (handler == nullptr || token == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    token->value = next_++;
    handlers_.emplace(token->value, Ref<Handler>::Retain(handler));
    return S_OK;
  }
  HRESULT Remove(EventRegistrationToken token) {
    Ref<Handler> removed;  // released once the lock is let go
    std::lock_guard lock(mutex_);
    auto found = handlers_.find(token.value);
    if (found != handlers_.end()) {
      removed = std::move(found->second);
      handlers_.erase(found);
    }
    return S_OK;
  }

  template <class... Arguments>
  void Raise(Arguments... arguments) {
    std::vector<Ref<Handler>> snapshot;
    {
      std::lock_guard lock(mutex_);
      for (auto& [token, handler] : handlers_) snapshot.push_back(handler);
    }
    for (auto& handler : snapshot) handler->Invoke(arguments...);
  }

 private:
  std::mutex mutex_;
  std::map<INT64, Ref<Handler>> handlers_;
  INT64 next_ = 1;
};

}  // namespace velmora::toast_standin
