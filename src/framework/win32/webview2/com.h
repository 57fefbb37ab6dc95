// Small COM helpers: an owning interface pointer, the reference counting of
// an object that implements one interface, and handler objects whose Invoke
// forwards to a std::function.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <utility>

namespace velmora::webview2 {

// Owns one reference to a COM interface and releases it when dropped.
template <class T>
class ComRef {
 public:
  ComRef() = default;
  explicit ComRef(T* adopted) noexcept : ptr_(adopted) {}
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ComRef(ComRef&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  ComRef& operator=(ComRef&& other) noexcept {
    if (this != &other) {
      reset();
      ptr_ = std::exchange(other.ptr_, nullptr);
    }
    return *this;
  }
  ~ComRef() { reset(); }

  // Takes a reference of its own to a borrowed pointer.
  static ComRef Retain(T* borrowed) noexcept {
    if (borrowed != nullptr) borrowed->AddRef();
    return ComRef(borrowed);
  }

  void reset() noexcept {
    if (T* old = std::exchange(ptr_, nullptr)) old->Release();
  }
  // For out-parameters: drops the current reference and receives a new one.
  T** put() noexcept {
    reset();
    return &ptr_;
  }
  T* get() const noexcept { return ptr_; }
  T* operator->() const noexcept { return ptr_; }
  explicit operator bool() const noexcept { return ptr_ != nullptr; }

 private:
  T* ptr_ = nullptr;
};

// An object implementing one COM interface (`Interface`, IID `kIid`): it
// answers QueryInterface for that interface and IUnknown, starts with one
// reference and deletes itself when the last one is released.
template <class Interface, const GUID& kIid>
class ComObject : public Interface {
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
  ComObject() = default;
  virtual ~ComObject() = default;

 private:
  std::atomic<ULONG> references_{1};
};

// A handler object for one of WebView2's single-method handler interfaces
// (`Interface` with IID `kIid`, whose Invoke takes `Args...`).
template <class Interface, const GUID& kIid, class... Args>
class ComCallback final : public ComObject<Interface, kIid> {
 public:
  using Function = std::function<HRESULT(Args...)>;

  static ComRef<Interface> Make(Function function) {
    return ComRef<Interface>(new ComCallback(std::move(function)));
  }

  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return function_(args...); }

 private:
  explicit ComCallback(Function function) : function_(std::move(function)) {}
  ~ComCallback() override = default;

  Function function_;
};

}  // namespace velmora::webview2
