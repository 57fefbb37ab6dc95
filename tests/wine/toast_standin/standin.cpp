// The toast stand-in: Windows' toast notification service for tests under
// Wine, which has none. Registered as the in-process server of three
// runtime classes (see register.sh), it shows nothing: it records what the
// program shows and hides, keeps the notification centre's entries, and
// plays the user's click or dismissal, the toast's time-out and Windows'
// unkind answers as the environment says.
//
// VELMORA_TOAST_STANDIN_RECORD  file to which lines are appended (UTF-8):
//   shown <app id> <xml>   Show; line breaks of the XML written as \n, \r
//   clicked                Activated raised (VELMORA_TOAST_STANDIN_CLICK=1)
//   dismissed 0            Dismissed raised, UserCanceled (=dismiss)
//   timed out              Dismissed raised, TimedOut (=timeout)
//   failed                 Failed raised (VELMORA_TOAST_STANDIN_SHOW=fails-later)
//   hidden                 Hide; Dismissed then raised with ApplicationHidden
// VELMORA_TOAST_STANDIN_CLICK   1, dismiss or timeout: some 500 ms after
//   Show, on a new thread as Windows raises toast events on one of its own.
// VELMORA_TOAST_STANDIN_SETTING  the notifier's Setting: "off", the user
//   turned the app's toasts off (DisabledForApplication); "unread-until-shown",
//   the read fails (0x80070490, element not found) until a toast of the app
//   was shown (a "shown <app id>" line in the record), as it does for an
//   unpackaged app that never showed one; otherwise Enabled.
// VELMORA_TOAST_STANDIN_SHOW  "fails": Show fails (0x80070490, as for an app
//   id Windows does not know); "fails-later": Show succeeds, and Failed is
//   raised some 500 ms later on a thread of its own.
// VELMORA_TOAST_STANDIN_HISTORY  file of the notification centre, one line
//   per entry: "<app id> <group> <tag>" ("-" for none). Kept across processes
//   as Windows keeps it: a Show adds one (replacing the entry of the same
//   app, group and tag), a click or a failure takes it away, and so does
//   RemoveGroupedTagWithId; Hide, the user's dismissal and a time-out leave
//   it. The history's calls without an app id fail, as for an unpackaged app.
// All are read when used, so a test may change them between toasts.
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
constexpr wchar_t kSettingVariable[] = L"VELMORA_TOAST_STANDIN_SETTING";
constexpr wchar_t kShowVariable[] = L"VELMORA_TOAST_STANDIN_SHOW";
constexpr wchar_t kHistoryVariable[] = L"VELMORA_TOAST_STANDIN_HISTORY";
// HRESULT_FROM_WIN32(ERROR_NOT_FOUND): "Element not found."
constexpr HRESULT kElementNotFound = static_cast<HRESULT>(0x80070490);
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
  // Its entry's key: "<group> <tag>".
  virtual std::wstring Entry() = 0;
  virtual void RaiseActivated() = 0;
  virtual void RaiseDismissed(int reason) = 0;
  virtual void RaiseFailed() = 0;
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

std::string ReadWholeFile(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
  CloseHandle(file);
  return text;
}

std::string Utf8(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                 nullptr);
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
  return utf8;
}

// Whether the record shows a toast of the app shown.
bool EverShown(const std::wstring& app_id) {
  const std::wstring path = Environment(kRecordVariable);
  if (path.empty()) return false;
  const std::string record = "\n" + ReadWholeFile(path);
  return record.find("\nshown " + Utf8(app_id) + " ") != std::string::npos;
}

// The notification centre: adds or takes away one entry of the history
// file, written whole.
void ChangeHistory(const std::wstring& app_id, const std::wstring& entry, bool add) {
  static std::mutex mutex;
  const std::wstring path = Environment(kHistoryVariable);
  if (path.empty()) return;
  std::lock_guard lock(mutex);
  const std::string line = Utf8(app_id + L" " + entry);
  std::string kept;
  size_t start = 0;
  const std::string text = ReadWholeFile(path);
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string existing = text.substr(start, end - start);
    if (!existing.empty() && existing != line) kept += existing + "\n";
    start = end + 1;
  }
  if (add) kept += line + "\n";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, kept.data(), static_cast<DWORD>(kept.size()), &written, nullptr);
  CloseHandle(file);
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

class FailedArgs final : public Object<IInspectable> {
 public:
  FailedArgs() : Object(L"Windows.UI.Notifications.ToastFailedEventArgs") {}
};

class ToastNotification final : public Object<IToastNotification, IToastNotification2, IStandinToast> {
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

  // Windows takes at most 64 characters for either.
  HRESULT STDMETHODCALLTYPE put_Tag(HSTRING tag) override { return Put(tag_, tag); }
  HRESULT STDMETHODCALLTYPE get_Tag(HSTRING* tag) override { return Get(tag_, tag); }
  HRESULT STDMETHODCALLTYPE put_Group(HSTRING group) override { return Put(group_, group); }
  HRESULT STDMETHODCALLTYPE get_Group(HSTRING* group) override { return Get(group_, group); }
  HRESULT STDMETHODCALLTYPE put_SuppressPopup(boolean) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_SuppressPopup(boolean* suppress) override {
    if (suppress == nullptr) return E_POINTER;
    *suppress = false;
    return S_OK;
  }

  std::wstring Xml() override { return xml_; }
  std::wstring Entry() override {
    std::lock_guard lock(mutex_);
    return (group_.empty() ? L"-" : group_) + L" " + (tag_.empty() ? L"-" : tag_);
  }
  void RaiseFailed() override {
    auto args = Make<FailedArgs>();
    failed_.Raise(static_cast<IToastNotification*>(this), static_cast<IInspectable*>(args.get()));
  }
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
    if (IsEqualGUID(iid, kIidToastNotification2)) return As<IToastNotification2>();
    if (IsEqualGUID(iid, kIidStandinToast)) return As<IStandinToast>();
    return Object::Find(iid);
  }
  HRESULT Put(std::wstring& field, HSTRING value) {
    const std::wstring text = FromHstring(value);
    if (text.size() > 64) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    field = text;
    return S_OK;
  }
  HRESULT Get(const std::wstring& field, HSTRING* value) {
    if (value == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    return WindowsCreateString(field.c_str(), static_cast<UINT32>(field.size()), value);
  }

  std::mutex mutex_;
  std::wstring tag_;
  std::wstring group_;
  Ref<IXmlDocument> content_;
  const std::wstring xml_;
  Handlers<IToastDismissedHandler> dismissed_;
  Handlers<IToastActivatedHandler> activated_;
  Handlers<IToastFailedHandler> failed_;
};

// What happens to a shown toast some time later.
enum class Later { Click, Dismiss, TimeOut, Fail };

// Plays it on a thread of its own, keeping the toast alive until then.
void PlayLater(Ref<IStandinToast> toast, std::wstring app_id, Later later) {
  std::thread([toast = std::move(toast), app_id = std::move(app_id), later] {
    // Windows' event threads are in the multithreaded apartment.
    HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    Sleep(kUserDelayMs);
    switch (later) {
      case Later::Click:
        Record(L"clicked");
        ChangeHistory(app_id, toast->Entry(), false);
        toast->RaiseActivated();
        break;
      case Later::Dismiss:
        Record(L"dismissed " + std::to_wstring(kDismissedUserCanceled));
        toast->RaiseDismissed(kDismissedUserCanceled);
        break;
      case Later::TimeOut:
        Record(L"timed out");
        toast->RaiseDismissed(kDismissedTimedOut);
        break;
      case Later::Fail:
        Record(L"failed");
        ChangeHistory(app_id, toast->Entry(), false);
        toast->RaiseFailed();
        break;
    }
    if (SUCCEEDED(com)) CoUninitialize();
  }).detach();
}

class ToastNotificationHistory final : public Object<IToastNotificationHistory> {
 public:
  ToastNotificationHistory() : Object(L"Windows.UI.Notifications.ToastNotificationHistory") {}

  HRESULT STDMETHODCALLTYPE RemoveGroupedTagWithId(HSTRING tag, HSTRING group, HSTRING application_id) override {
    const std::wstring tag_text = FromHstring(tag);
    const std::wstring group_text = FromHstring(group);
    ChangeHistory(FromHstring(application_id),
                  (group_text.empty() ? L"-" : group_text) + L" " + (tag_text.empty() ? L"-" : tag_text), false);
    return S_OK;
  }
  // Only the calls naming the app are served; those without an id are for
  // packaged apps and fail for this one.
  HRESULT STDMETHODCALLTYPE RemoveGroup(HSTRING) override { return kElementNotFound; }
  HRESULT STDMETHODCALLTYPE RemoveGroupWithId(HSTRING, HSTRING) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveGroupedTag(HSTRING, HSTRING) override { return kElementNotFound; }
  HRESULT STDMETHODCALLTYPE Remove(HSTRING) override { return kElementNotFound; }
  HRESULT STDMETHODCALLTYPE Clear() override { return kElementNotFound; }
  HRESULT STDMETHODCALLTYPE ClearWithId(HSTRING) override { return E_NOTIMPL; }

 private:
  void* Find(REFIID iid) override {
    if (IsEqualGUID(iid, kIidToastNotificationHistory)) return As<IToastNotificationHistory>();
    return Object::Find(iid);
  }
};

class ToastNotifier final : public Object<IToastNotifier> {
 public:
  explicit ToastNotifier(std::wstring app_id)
      : Object(L"Windows.UI.Notifications.ToastNotifier"), app_id_(std::move(app_id)) {}

  HRESULT STDMETHODCALLTYPE Show(IToastNotification* toast) override {
    auto standin = Query<IStandinToast>(toast, kIidStandinToast);
    if (!standin) return E_INVALIDARG;
    const std::wstring show = Environment(kShowVariable);
    if (show == L"fails") return kElementNotFound;
    Record(L"shown " + app_id_ + L" " + OneLine(standin->Xml()));
    ChangeHistory(app_id_, standin->Entry(), true);
    if (show == L"fails-later") {
      PlayLater(std::move(standin), app_id_, Later::Fail);
      return S_OK;
    }
    const std::wstring user = Environment(kClickVariable);
    if (user == L"1") PlayLater(std::move(standin), app_id_, Later::Click);
    if (user == L"dismiss") PlayLater(std::move(standin), app_id_, Later::Dismiss);
    if (user == L"timeout") PlayLater(std::move(standin), app_id_, Later::TimeOut);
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
    const std::wstring answer = Environment(kSettingVariable);
    if (answer == L"unread-until-shown" && !EverShown(app_id_)) return kElementNotFound;
    *setting = answer == L"off" ? kNotificationSettingDisabledForApplication : kNotificationSettingEnabled;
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

class ToastNotificationManagerFactory final
    : public Object<IActivationFactory, IToastNotificationManagerStatics, IToastNotificationManagerStatics2> {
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
  HRESULT STDMETHODCALLTYPE get_History(IToastNotificationHistory** history) override {
    if (history == nullptr) return E_POINTER;
    *history = Make<ToastNotificationHistory>().Detach();
    return S_OK;
  }

 private:
  void* Find(REFIID iid) override {
    if (IsEqualGUID(iid, __uuidof(IActivationFactory))) return As<IActivationFactory>();
    if (IsEqualGUID(iid, kIidToastNotificationManagerStatics)) return As<IToastNotificationManagerStatics>();
    if (IsEqualGUID(iid, kIidToastNotificationManagerStatics2)) return As<IToastNotificationManagerStatics2>();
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
