// The toast stand-in: Windows' toast notification service for tests under
// Wine, which has none. Registered as the in-process server of three
// runtime classes (see register.sh), it shows nothing: it records what the
// program shows and hides, and plays the user's click or dismissal as the
// environment says.
//
// VELMORA_TOAST_STANDIN_RECORD  file to which lines are appended (UTF-8):
//   shown <app id> <xml>   Show; line breaks of the XML written as \n, \r
//   clicked                Activated raised (VELMORA_TOAST_STANDIN_CLICK=1)
//   dismissed 0            Dismissed raised, UserCanceled (=dismiss)
//   hidden                 Hide; Dismissed then raised with ApplicationHidden
// VELMORA_TOAST_STANDIN_CLICK   1 or dismiss: some 500 ms after Show, on a
//   new thread as Windows raises toast events on one of its own.
// Both are read when used, so a test may change them between toasts.
#include <windows.h>

#include <activation.h>
#include <winstring.h>

#include <mutex>
#include <string>
#include <thread>

#include "object.h"
#include "toast_abi.h"

namespace velmora::toast_standin {
namespace {

using namespace toast_abi;

constexpr wchar_t kRecordVariable[] = L"VELMORA_TOAST_STANDIN_RECORD";
constexpr wchar_t kClickVariable[] = L"VELMORA_TOAST_STANDIN_CLICK";
constexpr DWORD kUserDelayMs = 500;

// The stand-in's own view of its objects, asked for by identifiers that only
// they answer: a document or toast from anywhere else is refused.
constexpr GUID kIidStandinDocument = {
    0xBDEC4FE9, 0x2DA6, 0x484A, {0xAD, 0x6D, 0xB6, 0xA1, 0x14, 0x33, 0x12, 0xF4}};
struct IStandinDocument : IUnknown {
  virtual std::wstring Xml() = 0;
};
constexpr GUID kIidStandinToast = {
    0xDAC64BA2, 0xED3D, 0x4212, {0x9C, 0xEA, 0xB9, 0x13, 0x2C, 0x05, 0xB1, 0xD}};
struct IStandinToast : IUnknown {
  virtual std::wstring Xml() = 0;
  virtual void RaiseActivated() = 0;
  virtual void RaiseDismissed(int reason) = 0;
};

std::wstring Environment(const wchar_t* name) {
  DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), size));
  return value;
}

std::wstring FromHstring(HSTRING text) {
  UINT32 length = 0;
  const wchar_t* raw = WindowsGetStringRawBuffer(text, &length);
  return std::wstring(raw, length);
}

// Appends one line to the record file, if the test asked for one. Whole
// lines in one write, under a lock: the click thread records too.
void Record(const std::wstring& line) {
  static std::mutex mutex;
  std::wstring path = Environment(kRecordVariable);
  if (path.empty()) return;
  std::wstring text = line + L"\n";
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr,
                      nullptr);
  std::lock_guard lock(mutex);
  HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  CloseHandle(file);
}

// The XML on one line of the record.
std::wstring OneLine(const std::wstring& xml) {
  std::wstring line;
  for (wchar_t c : xml) {
    if (c == L'\n') {
      line += L"\\n";
    } else if (c == L'\r') {
      line += L"\\r";
    } else {
      line += c;
    }
  }
  return line;
}

class XmlDocument final : public Object<IXmlDocument, IXmlDocumentIO, IStandinDocument> {
 public:
  XmlDocument() : Object(kXmlDocumentClass) {}

  // The text is kept as given: the program's XML is what the test checks.
  HRESULT STDMETHODCALLTYPE LoadXml(HSTRING xml) override {
    std::lock_guard lock(mutex_);
    xml_ = FromHstring(xml);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE LoadXmlWithSettings(HSTRING, IInspectable*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SaveToFileAsync(IInspectable*, IInspectable**) override { return E_NOTIMPL; }

  std::wstring Xml() override {
    std::lock_guard lock(mutex_);
    return xml_;
  }

 private:
  void* Find(REFIID iid) override {
    if (IsEqualGUID(iid, kIidXmlDocument)) return As<IXmlDocument>();
    if (IsEqualGUID(iid, kIidXmlDocumentIO)) return As<IXmlDocumentIO>();
    if (IsEqualGUID(iid, kIidStandinDocument)) return As<IStandinDocument>();
    return Object::Find(iid);
  }

  std::mutex mutex_;
  std::wstring xml_;
};

// Activated's arguments: the program only needs an object there.
class ActivatedArgs final : public Object<IInspectable> {
 public:
  ActivatedArgs() : Object(L"Windows.UI.Notifications.ToastActivatedEventArgs") {}
};

class DismissedArgs final : public Object<IToastDismissedEventArgs> {
 public:
  explicit DismissedArgs(int reason) : Object(L"Windows.UI.Notifications.ToastDismissedEventArgs"), reason_(reason) {}

  HRESULT STDMETHODCALLTYPE get_Reason(int* reason) override {
    if (reason == nullptr) return E_POINTER;
    *reason = reason_;
    return S_OK;
  }

 private:
  void* Find(REFIID iid) override {
    if (IsEqualGUID(iid, kIidToastDismissedEventArgs)) return As<IToastDismissedEventArgs>();
    return Object::Find(iid);
  }

  int reason_;
};

class ToastNotification final : public Object<IToastNotification, IStandinToast> {
 public:
  // The XML as it was when the toast was made, as Windows takes it.
  ToastNotification(IXmlDocument* content, std::wstring xml)
      : Object(kToastNotificationClass), content_(Ref<IXmlDocument>::Retain(content)), xml_(std::move(xml)) {}

  HRESULT STDMETHODCALLTYPE get_Content(IXmlDocument** content) override {
    if (content == nullptr) return E_POINTER;
    *content = Ref(content_).Detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ExpirationTime(IInspectable*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ExpirationTime(IInspectable**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_Dismissed(IToastDismissedHandler* handler, EventRegistrationToken* token) override {
    return dismissed_.Add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_Dismissed(EventRegistrationToken token) override { return dismissed_.Remove(token); }
  HRESULT STDMETHODCALLTYPE add_Activated(IToastActivatedHandler* handler, EventRegistrationToken* token) override {
    return activated_.Add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_Activated(EventRegistrationToken token) override { return activated_.Remove(token); }
  HRESULT STDMETHODCALLTYPE add_Failed(IToastFailedHandler* handler, EventRegistrationToken* token) override {
    return failed_.Add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_Failed(EventRegistrationToken token) override { return failed_.Remove(token); }

  std::wstring Xml() override { return xml_; }
  void RaiseActivated() override {
    auto args = Make<ActivatedArgs>();
    activated_.Raise(static_cast<IToastNotification*>(this), static_cast<IInspectable*>(args.get()));
  }
  void RaiseDismissed(int reason) override {
    auto args = Make<DismissedArgs>(reason);
    dismissed_.Raise(static_cast<IToastNotification*>(this), static_cast<IToastDismissedEventArgs*>(args.get()));
  }

 private:
  void* Find(REFIID iid) override {
    if (IsEqualGUID(iid, kIidToastNotification)) return As<IToastNotification>();
    if (IsEqualGUID(iid, kIidStandinToast)) return As<IStandinToast>();
    return Object::Find(iid);
  }

  Ref<IXmlDocument> content_;
  const std::wstring xml_;
  Handlers<IToastDismissedHandler> dismissed_;
  Handlers<IToastActivatedHandler> activated_;
  Handlers<IToastFailedHandler> failed_;
};

// Plays the user's answer to a shown toast later, on a thread of its own,
// keeping the toast alive until then.
void PlayUserLater(Ref<IStandinToast> toast, bool dismiss) {
  std::thread([toast = std::move(toast), dismiss] {
    // Windows' event threads are in the multithreaded apartment.
    HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    Sleep(kUserDelayMs);
    if (dismiss) {
      Record(L"dismissed " + std::to_wstring(kDismissedUserCanceled));
      toast->RaiseDismissed(kDismissedUserCanceled);
    } else {
      Record(L"clicked");
      toast->RaiseActivated();
    }
    if (SUCCEEDED(com)) CoUninitialize();
  }).detach();
}

class ToastNotifier final : public Object<IToastNotifier> {
 public:
  explicit ToastNotifier(std::wstring app_id)
      : Object(L"Windows.UI.Notifications.ToastNotifier"), app_id_(std::move(app_id)) {}

  HRESULT STDMETHODCALLTYPE Show(IToastNotification* toast) override {
    auto standin = Query<IStandinToast>(toast, kIidStandinToast);
    if (!standin) return E_INVALIDARG;
    Record(L"shown " + app_id_ + L" " + OneLine(standin->Xml()));
    std::wstring user = Environment(kClickVariable);
    if (user == L"1") PlayUserLater(std::move(standin), false);
    if (user == L"dismiss") PlayUserLater(std::move(standin), true);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Hide(IToastNotification* toast) override {
    auto standin = Query<IStandinToast>(toast, kIidStandinToast);
    if (!standin) return E_INVALIDARG;
    Record(L"hidden");
    standin->RaiseDismissed(kDismissedApplicationHidden);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Setting(int* setting) override {
    if (setting == nullptr) return E_POINTER;
    *setting = kNotificationSettingEnabled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddToSchedule(IInspectable*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveFromSchedule(IInspectable*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetScheduledToastNotifications(void**) override { return E_NOTIMPL; }

 private:
  void* Find(REFIID iid) override {
    if (IsEqualGUID(iid, kIidToastNotifier)) return As<IToastNotifier>();
    return Object::Find(iid);
  }

  const std::wstring app_id_;
};

// The factories. Only XmlDocument is made with ActivateInstance; the two
// toast classes are reached through their statics and factory interfaces.
class XmlDocumentFactory final : public Object<IActivationFactory> {
 public:
  XmlDocumentFactory() : Object(kXmlDocumentClass) {}

  HRESULT STDMETHODCALLTYPE ActivateInstance(IInspectable** instance) override {
    if (instance == nullptr) return E_POINTER;
    *instance = static_cast<IXmlDocument*>(Make<XmlDocument>().Detach());
    return S_OK;
  }

 private:
  void* Find(REFIID iid) override {
    if (IsEqualGUID(iid, __uuidof(IActivationFactory))) return As<IActivationFactory>();
    return Object::Find(iid);
  }
};

class ToastNotificationManagerFactory final : public Object<IActivationFactory, IToastNotificationManagerStatics> {
 public:
  ToastNotificationManagerFactory() : Object(kToastNotificationManagerClass) {}

  HRESULT STDMETHODCALLTYPE ActivateInstance(IInspectable**) override { return E_NOTIMPL; }
  // The program always names its application.
  HRESULT STDMETHODCALLTYPE CreateToastNotifier(IToastNotifier**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateToastNotifierWithId(HSTRING application_id, IToastNotifier** notifier) override {
    if (notifier == nullptr) return E_POINTER;
    *notifier = Make<ToastNotifier>(FromHstring(application_id)).Detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTemplateContent(int, IXmlDocument**) override { return E_NOTIMPL; }

 private:
  void* Find(REFIID iid) override {
    if (IsEqualGUID(iid, __uuidof(IActivationFactory))) return As<IActivationFactory>();
    if (IsEqualGUID(iid, kIidToastNotificationManagerStatics)) return As<IToastNotificationManagerStatics>();
    return Object::Find(iid);
  }
};

class ToastNotificationFactory final : public Object<IActivationFactory, IToastNotificationFactory> {
 public:
  ToastNotificationFactory() : Object(kToastNotificationClass) {}

  HRESULT STDMETHODCALLTYPE ActivateInstance(IInspectable**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateToastNotification(IXmlDocument* content, IToastNotification** toast) override {
    if (toast == nullptr) return E_POINTER;
    *toast = nullptr;
    auto document = Query<IStandinDocument>(content, kIidStandinDocument);
    if (!document) return E_INVALIDARG;
    *toast = Make<ToastNotification>(content, document->Xml()).Detach();
    return S_OK;
  }

 private:
  void* Find(REFIID iid) override {
    if (IsEqualGUID(iid, __uuidof(IActivationFactory))) return As<IActivationFactory>();
    if (IsEqualGUID(iid, kIidToastNotificationFactory)) return As<IToastNotificationFactory>();
    return Object::Find(iid);
  }
};

}  // namespace
}  // namespace velmora::toast_standin

using namespace velmora::toast_standin;

// Called by combase with the class name it found registered to this DLL.
extern "C" HRESULT WINAPI DllGetActivationFactory(HSTRING class_id, IActivationFactory** factory) {
  if (factory == nullptr) return E_POINTER;
  *factory = nullptr;
  std::wstring name = FromHstring(class_id);
  if (name == velmora::toast_abi::kXmlDocumentClass) {
    *factory = Make<XmlDocumentFactory>().Detach();
  } else if (name == velmora::toast_abi::kToastNotificationManagerClass) {
    *factory = Make<ToastNotificationManagerFactory>().Detach();
  } else if (name == velmora::toast_abi::kToastNotificationClass) {
    *factory = Make<ToastNotificationFactory>().Detach();
  } else {
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  return S_OK;
}

// A click may still be pending on the stand-in's thread: stay loaded.
STDAPI DllCanUnloadNow() { return S_FALSE; }
