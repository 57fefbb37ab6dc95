#include "framework/win32/webview2/toasts.h"

#include <eventtoken.h>
#include <hstring.h>
#include <inspectable.h>
#include <roapi.h>
#include <winstring.h>

#include <atomic>
#include <map>
#include <string_view>
#include <type_traits>

#include "framework/win32/system_library.h"
#include "framework/win32/text.h"
#include "framework/win32/webview2/com.h"

namespace velmora::webview2 {
namespace {

// The few interfaces of Windows.UI.Notifications and Windows.Data.Xml.Dom
// that a toast needs, as the Windows ABI lays them out (after IInspectable).
// Members never called are declared only to keep the slots in place.
struct IXmlDocument : IInspectable {};
struct IXmlDocumentIO : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE LoadXml(HSTRING xml) = 0;
  virtual HRESULT STDMETHODCALLTYPE LoadXmlWithSettings(HSTRING xml, IInspectable* settings) = 0;
  virtual HRESULT STDMETHODCALLTYPE SaveToFileAsync(IInspectable* file, IInspectable** operation) = 0;
};
struct IToastNotification;
struct IToastDismissedEventArgs : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Reason(int* reason) = 0;  // 0 the user, 1 hidden, 2 timed out
};
struct IToastActivatedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(IToastNotification* sender, IInspectable* args) = 0;
};
struct IToastDismissedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(IToastNotification* sender, IToastDismissedEventArgs* args) = 0;
};
struct IToastFailedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(IToastNotification* sender, IInspectable* args) = 0;
};
struct IToastNotification : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Content(IXmlDocument** content) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ExpirationTime(IInspectable* time) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ExpirationTime(IInspectable** time) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_Dismissed(IToastDismissedHandler* handler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_Dismissed(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_Activated(IToastActivatedHandler* handler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_Activated(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_Failed(IToastFailedHandler* handler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_Failed(EventRegistrationToken token) = 0;
};
struct IToastNotification2 : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE put_Tag(HSTRING tag) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Tag(HSTRING* tag) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Group(HSTRING group) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Group(HSTRING* group) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_SuppressPopup(boolean suppress) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_SuppressPopup(boolean* suppress) = 0;
};
// The notification centre's entries of an app. An unpackaged app names
// itself: the calls without an id are for packaged apps.
struct IToastNotificationHistory : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE RemoveGroup(HSTRING group) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveGroupWithId(HSTRING group, HSTRING app_id) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveGroupedTagWithId(HSTRING tag, HSTRING group, HSTRING app_id) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveGroupedTag(HSTRING tag, HSTRING group) = 0;
  virtual HRESULT STDMETHODCALLTYPE Remove(HSTRING tag) = 0;
  virtual HRESULT STDMETHODCALLTYPE Clear() = 0;
  virtual HRESULT STDMETHODCALLTYPE ClearWithId(HSTRING app_id) = 0;
};
struct IToastNotifier : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE Show(IToastNotification* toast) = 0;
  virtual HRESULT STDMETHODCALLTYPE Hide(IToastNotification* toast) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Setting(int* setting) = 0;  // 0: enabled
  virtual HRESULT STDMETHODCALLTYPE AddToSchedule(IInspectable* toast) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveFromSchedule(IInspectable* toast) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetScheduledToastNotifications(IInspectable** toasts) = 0;
};
struct IToastNotificationManagerStatics : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE CreateToastNotifier(IToastNotifier** notifier) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateToastNotifierWithId(HSTRING app_id, IToastNotifier** notifier) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTemplateContent(int kind, IXmlDocument** content) = 0;
};
struct IToastNotificationManagerStatics2 : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_History(IToastNotificationHistory** history) = 0;
};
struct IToastNotificationFactory : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE CreateToastNotification(IXmlDocument* content, IToastNotification** toast) = 0;
};

constexpr GUID kIidXmlDocument = {0xf7f3a506, 0x1e87, 0x42d6, {0xbc, 0xfb, 0xb8, 0xc8, 0x09, 0xfa, 0x54, 0x94}};
constexpr GUID kIidXmlDocumentIO = {0x6cd0e74e, 0xee65, 0x4489, {0x9e, 0xbf, 0xca, 0x43, 0xe8, 0x7b, 0xa6, 0x37}};
constexpr GUID kIidManagerStatics = {0x50ac103f, 0xd235, 0x4598, {0xbb, 0xef, 0x98, 0xfe, 0x4d, 0x1a, 0x3a, 0xd4}};
constexpr GUID kIidManagerStatics2 = {0x7ab93c52, 0x0e48, 0x4750, {0xba, 0x9d, 0x1a, 0x41, 0x13, 0x98, 0x18, 0x47}};
constexpr GUID kIidNotification2 = {0x9dfb9fd1, 0x143a, 0x490e, {0x90, 0xbf, 0xb9, 0xfb, 0xa7, 0x13, 0x2d, 0xe7}};
constexpr GUID kIidNotificationFactory = {0x04124b20, 0x82c6, 0x4229, {0xb1, 0x09, 0xfd, 0x9e, 0xd4, 0x66, 0x2b, 0x53}};
// TypedEventHandler<ToastNotification, IInspectable>,
// TypedEventHandler<ToastNotification, ToastDismissedEventArgs> and
// TypedEventHandler<ToastNotification, ToastFailedEventArgs>.
constexpr GUID kIidActivatedHandler = {0xab54de2d, 0x97d9, 0x5528, {0xb6, 0xad, 0x10, 0x5a, 0xfe, 0x15, 0x65, 0x30}};
constexpr GUID kIidDismissedHandler = {0x61c2402f, 0x0ed0, 0x5a18, {0xab, 0x69, 0x59, 0xf4, 0xaa, 0x99, 0xa3, 0x68}};
constexpr GUID kIidFailedHandler = {0x95e3e803, 0xc969, 0x5e3a, {0x97, 0x53, 0xea, 0x2a, 0xd2, 0x2a, 0x9a, 0x33}};
// IAgileObject: the handlers may be called on any thread, as toasts' are.
constexpr GUID kIidAgileObject = {0x94ea2b94, 0xe9cc, 0x49e0, {0xc0, 0xff, 0xee, 0x64, 0xca, 0x8f, 0x5b, 0x90}};

struct WinRtFunctions {
  VELMORA_SYSTEM_FUNCTION(L"combase.dll", RoGetActivationFactory);
  VELMORA_SYSTEM_FUNCTION(L"combase.dll", RoActivateInstance);
  VELMORA_SYSTEM_FUNCTION(L"combase.dll", WindowsCreateString);
  VELMORA_SYSTEM_FUNCTION(L"combase.dll", WindowsDeleteString);
  bool complete() const {
    return RoGetActivationFactory && RoActivateInstance && WindowsCreateString && WindowsDeleteString;
  }
};

// An HSTRING of its own, deleted with it.
class RtString {
 public:
  RtString(const WinRtFunctions& api, std::wstring_view text) : api_(api) {
    if (FAILED(api.WindowsCreateString(text.data(), static_cast<UINT32>(text.size()), &value_))) value_ = nullptr;
  }
  ~RtString() {
    if (value_ != nullptr) api_.WindowsDeleteString(value_);
  }
  RtString(const RtString&) = delete;
  RtString& operator=(const RtString&) = delete;
  HSTRING get() const { return value_; }

 private:
  const WinRtFunctions& api_;
  HSTRING value_ = nullptr;
};

// Where the ends of toasts go. A failure raised while Show is still under
// way (on any thread) is Show's failure: the page has not been told shown.
struct EndSink {
  explicit EndSink(ToastEndCallback callback) : on_end(std::move(callback)) {}
  const ToastEndCallback on_end;
  std::atomic<ToastId> showing{0};
  std::atomic<bool> failed_while_showing{false};
};

// The end of one toast, reported to the sink from whatever thread the
// system raises it on.
template <class Interface, const GUID& kIid, class Args>
class EndHandler final : public ComObject<Interface, kIid> {
 public:
  EndHandler(std::shared_ptr<EndSink> sink, ToastId id, ToastEnd end)
      : sink_(std::move(sink)), id_(id), end_(end) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object != nullptr && IsEqualIID(iid, kIidAgileObject)) {
      *object = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    return ComObject<Interface, kIid>::QueryInterface(iid, object);
  }
  HRESULT STDMETHODCALLTYPE Invoke(IToastNotification*, Args* args) override {
    ToastEnd end = end_;
    if constexpr (std::is_same_v<Args, IToastDismissedEventArgs>) {
      int reason = 1;
      if (args != nullptr) args->get_Reason(&reason);
      end = reason == 0 ? ToastEnd::DismissedByUser : reason == 2 ? ToastEnd::TimedOut : ToastEnd::Hidden;
    }
    if (end == ToastEnd::Failed && sink_->showing.load() == id_) {
      sink_->failed_while_showing = true;
      return S_OK;
    }
    sink_->on_end(id_, end);
    return S_OK;
  }

 private:
  ~EndHandler() override = default;
  std::shared_ptr<EndSink> sink_;
  ToastId id_;
  ToastEnd end_;
};

using ActivatedHandler = EndHandler<IToastActivatedHandler, kIidActivatedHandler, IInspectable>;
using DismissedHandler = EndHandler<IToastDismissedHandler, kIidDismissedHandler, IToastDismissedEventArgs>;
using FailedHandler = EndHandler<IToastFailedHandler, kIidFailedHandler, IInspectable>;

const WinRtFunctions* WinRt() {
  static const WinRtFunctions functions;
  return functions.complete() ? &functions : nullptr;
}

}  // namespace

struct ToastSystem {
  struct Shown {
    ComRef<IToastNotification> toast;
    EventRegistrationToken activated{};
    EventRegistrationToken dismissed{};
    EventRegistrationToken failed{};
  };
  const WinRtFunctions* api = nullptr;
  std::wstring app_id;
  std::wstring group;  // this run's: a later run's tags never replace its entries
  ComRef<IToastNotifier> notifier;
  ComRef<IToastNotificationFactory> factory;
  ComRef<IToastNotificationHistory> history;  // null where the system has none
  std::shared_ptr<EndSink> sink;
  std::map<ToastId, Shown> shown;
  ToastId next_id = 1;
};

namespace {

// The run's group: the second it started and its process id, 8 hexadecimal
// digits each (Windows takes at most 16 characters for a tag or group before
// 1703). Two runs never share it, even when one starts the other within a
// second (a start after an update), so neither replaces nor removes the
// other's entries in the notification centre.
std::wstring RunGroup() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const unsigned long long seconds =
      ((static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime) / 10'000'000ULL;
  std::wstring text;
  for (unsigned long long value : {seconds & 0xFFFFFFFFULL, static_cast<unsigned long long>(GetCurrentProcessId())}) {
    for (int shift = 28; shift >= 0; shift -= 4) text += L"0123456789abcdef"[(value >> shift) & 0xF];
  }
  return text;
}

}  // namespace

std::unique_ptr<Toasts> Toasts::Open(const std::wstring& app_id, ToastEndCallback on_end) {
  const WinRtFunctions* api = WinRt();
  if (api == nullptr) return nullptr;
  auto system = std::make_unique<ToastSystem>();
  system->api = api;
  system->app_id = app_id;
  system->group = RunGroup();
  system->sink = std::make_shared<EndSink>(std::move(on_end));
  ComRef<IToastNotificationManagerStatics> manager;
  {
    const RtString name(*api, L"Windows.UI.Notifications.ToastNotificationManager");
    if (name.get() == nullptr ||
        FAILED(api->RoGetActivationFactory(name.get(), kIidManagerStatics, reinterpret_cast<void**>(manager.put())))) {
      return nullptr;
    }
  }
  const RtString id(*api, app_id);
  if (id.get() == nullptr || FAILED(manager->CreateToastNotifierWithId(id.get(), system->notifier.put())) ||
      !system->notifier) {
    return nullptr;
  }
  ComRef<IToastNotificationManagerStatics2> manager2;
  if (SUCCEEDED(manager->QueryInterface(kIidManagerStatics2, reinterpret_cast<void**>(manager2.put()))) && manager2) {
    manager2->get_History(system->history.put());
  }
  const RtString name(*api, L"Windows.UI.Notifications.ToastNotification");
  if (name.get() == nullptr ||
      FAILED(api->RoGetActivationFactory(name.get(), kIidNotificationFactory,
                                         reinterpret_cast<void**>(system->factory.put()))) ||
      !system->factory) {
    return nullptr;
  }
  return std::unique_ptr<Toasts>(new Toasts(std::move(system)));
}

Toasts::Toasts(std::unique_ptr<ToastSystem> system) : system_(std::move(system)) {}

Toasts::~Toasts() {
  while (!system_->shown.empty()) Forget(system_->shown.begin()->first);
}

ToastSetting Toasts::Setting() const {
  int setting = 0;
  if (FAILED(system_->notifier->get_Setting(&setting))) return ToastSetting::Unknown;
  return setting == 0 ? ToastSetting::Enabled : ToastSetting::Off;
}

ToastId Toasts::Show(const framework::ToastContent& content) {
  ToastSystem& system = *system_;
  const WinRtFunctions& api = *system.api;
  ComRef<IInspectable> document;
  {
    const RtString name(api, L"Windows.Data.Xml.Dom.XmlDocument");
    if (name.get() == nullptr || FAILED(api.RoActivateInstance(name.get(), document.put())) || !document) return 0;
  }
  ComRef<IXmlDocumentIO> loader;
  ComRef<IXmlDocument> xml;
  const RtString text(api, framework::win32::Utf8ToUtf16(framework::ToastXml(content)));
  if (text.get() == nullptr ||
      FAILED(document->QueryInterface(kIidXmlDocumentIO, reinterpret_cast<void**>(loader.put()))) ||
      FAILED(loader->LoadXml(text.get())) ||
      FAILED(document->QueryInterface(kIidXmlDocument, reinterpret_cast<void**>(xml.put())))) {
    return 0;
  }
  ToastSystem::Shown shown;
  if (FAILED(system.factory->CreateToastNotification(xml.get(), shown.toast.put())) || !shown.toast) return 0;
  const ToastId id = system.next_id++;
  {
    // Tagged so that it can be taken out of the notification centre.
    ComRef<IToastNotification2> tagged;
    const RtString tag(api, std::to_wstring(id));
    const RtString group(api, system.group);
    if (FAILED(shown.toast->QueryInterface(kIidNotification2, reinterpret_cast<void**>(tagged.put()))) || !tagged ||
        tag.get() == nullptr || group.get() == nullptr || FAILED(tagged->put_Tag(tag.get())) ||
        FAILED(tagged->put_Group(group.get()))) {
      return 0;
    }
  }
  ComRef<IToastActivatedHandler> activated(new ActivatedHandler(system.sink, id, ToastEnd::Clicked));
  ComRef<IToastDismissedHandler> dismissed(new DismissedHandler(system.sink, id, ToastEnd::Hidden));
  ComRef<IToastFailedHandler> failed(new FailedHandler(system.sink, id, ToastEnd::Failed));
  if (FAILED(shown.toast->add_Activated(activated.get(), &shown.activated))) return 0;
  if (FAILED(shown.toast->add_Dismissed(dismissed.get(), &shown.dismissed))) {
    shown.toast->remove_Activated(shown.activated);
    return 0;
  }
  if (FAILED(shown.toast->add_Failed(failed.get(), &shown.failed))) {
    shown.toast->remove_Activated(shown.activated);
    shown.toast->remove_Dismissed(shown.dismissed);
    return 0;
  }
  IToastNotification* toast = shown.toast.get();
  system.shown.emplace(id, std::move(shown));
  system.sink->failed_while_showing = false;
  system.sink->showing = id;
  const HRESULT result = system.notifier->Show(toast);
  system.sink->showing = 0;
  if (FAILED(result) || system.sink->failed_while_showing.exchange(false)) {
    Forget(id);
    return 0;
  }
  return id;
}

void Toasts::Remove(ToastId id) {
  ToastSystem& system = *system_;
  const auto found = system.shown.find(id);
  if (found == system.shown.end()) return;
  system.notifier->Hide(found->second.toast.get());
  // Hide takes it off the screen only; its entry goes by tag and group.
  if (system.history) {
    const RtString tag(*system.api, std::to_wstring(id));
    const RtString group(*system.api, system.group);
    const RtString app(*system.api, system.app_id);
    if (tag.get() != nullptr && group.get() != nullptr && app.get() != nullptr) {
      system.history->RemoveGroupedTagWithId(tag.get(), group.get(), app.get());
    }
  }
}

void Toasts::Forget(ToastId id) {
  const auto found = system_->shown.find(id);
  if (found == system_->shown.end()) return;
  found->second.toast->remove_Activated(found->second.activated);
  found->second.toast->remove_Dismissed(found->second.dismissed);
  found->second.toast->remove_Failed(found->second.failed);
  system_->shown.erase(found);
}

}  // namespace velmora::webview2
