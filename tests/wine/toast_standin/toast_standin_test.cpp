// The toast stand-in reached the program's way, through Wine's combase and
// the registry (run_test.sh registers it): what it records of a shown toast,
// the user's answer arriving later on another thread, Hide's dismissal,
// Windows' unkind answers (a setting that cannot be read, Show failing, a
// toast failing after it was shown or timing out), the notification
// centre's entries, and classes it does not serve.
#include <windows.h>

#include <activation.h>
#include <roapi.h>
#include <winstring.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "object.h"
#include "toast_abi.h"

namespace {

using namespace velmora::toast_abi;
using velmora::toast_standin::Query;
using velmora::toast_standin::Ref;

constexpr wchar_t kAppId[] = L"Velmora.Desktop";
constexpr DWORD kWaitMs = 10000;

// An HSTRING for the length of a call.
class String {
 public:
  explicit String(const wchar_t* text) {
    EXPECT_EQ(WindowsCreateString(text, static_cast<UINT32>(wcslen(text)), &string_), S_OK);
  }
  ~String() { WindowsDeleteString(string_); }
  String(const String&) = delete;
  String& operator=(const String&) = delete;
  operator HSTRING() const { return string_; }

 private:
  HSTRING string_ = nullptr;
};

// A TypedEventHandler calling back into the test.
template <class Handler, const GUID& kIid, class Args>
class Callback final : public Handler {
 public:
  using Function = std::function<void(IToastNotification*, Args*)>;
  static Ref<Handler> Make(Function function) { return Ref<Handler>::Adopt(new Callback(std::move(function))); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualGUID(iid, __uuidof(IUnknown)) || IsEqualGUID(iid, kIid) || IsEqualGUID(iid, kIidAgileObject)) {
      *out = static_cast<Handler*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(IToastNotification* sender, Args* args) override {
    function_(sender, args);
    return S_OK;
  }

 private:
  explicit Callback(Function function) : function_(std::move(function)) {}
  ~Callback() = default;

  std::atomic<ULONG> references_{1};
  Function function_;
};
using Activated = Callback<IToastActivatedHandler, kIidToastActivatedHandler, IInspectable>;
using Dismissed = Callback<IToastDismissedHandler, kIidToastDismissedHandler, IToastDismissedEventArgs>;
using Failed = Callback<IToastFailedHandler, kIidToastFailedHandler, IInspectable>;

// What a handler saw, for the test thread to wait for.
struct Seen {
  Seen() : done(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Seen() { CloseHandle(done); }
  bool Wait() const { return WaitForSingleObject(done, kWaitMs) == WAIT_OBJECT_0; }
  void Note(IUnknown* from) {
    sender = Query<IUnknown>(from, __uuidof(IUnknown));
    thread = GetCurrentThreadId();
    ++times;
    SetEvent(done);
  }

  HANDLE done;
  Ref<IUnknown> sender;
  DWORD thread = 0;
  std::atomic<int> times{0};
  int reason = -1;
};

// The same object, as COM compares: by IUnknown.
bool SameObject(IUnknown* a, IUnknown* b) {
  return Query<IUnknown>(a, __uuidof(IUnknown)).get() == Query<IUnknown>(b, __uuidof(IUnknown)).get();
}

std::string ReadFile(const std::wstring& path) {
  std::ifstream file(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

class ToastStandin : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(RoInitialize(RO_INIT_SINGLETHREADED)));
    wchar_t folder[MAX_PATH];
    wchar_t path[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
    ASSERT_NE(GetTempFileNameW(folder, L"tst", 0, path), 0u);
    record_ = path;
    DeleteFileW(path);  // the stand-in makes it on its first line
    history_ = record_ + L".history";
    DeleteFileW(history_.c_str());
    SetEnvironmentVariableW(L"VELMORA_TOAST_STANDIN_RECORD", path);
    SetEnvironmentVariableW(L"VELMORA_TOAST_STANDIN_HISTORY", history_.c_str());
    for (const wchar_t* name : {L"VELMORA_TOAST_STANDIN_CLICK", L"VELMORA_TOAST_STANDIN_SETTING",
                                L"VELMORA_TOAST_STANDIN_SHOW"}) {
      SetEnvironmentVariableW(name, nullptr);
    }
  }
  void TearDown() override {
    DeleteFileW(record_.c_str());
    DeleteFileW(history_.c_str());
    RoUninitialize();
  }

  Ref<IToastNotifier> Notifier() {
    Ref<IToastNotificationManagerStatics> manager;
    EXPECT_EQ(RoGetActivationFactory(String(kToastNotificationManagerClass), kIidToastNotificationManagerStatics,
                                     reinterpret_cast<void**>(manager.Put())),
              S_OK);
    if (!manager) return {};
    Ref<IToastNotifier> notifier;
    EXPECT_EQ(manager->CreateToastNotifierWithId(String(kAppId), notifier.Put()), S_OK);
    return notifier;
  }

  Ref<IXmlDocument> Document(const wchar_t* xml) {
    Ref<IInspectable> instance;
    EXPECT_EQ(RoActivateInstance(String(kXmlDocumentClass), instance.Put()), S_OK);
    auto io = Query<IXmlDocumentIO>(instance.get(), kIidXmlDocumentIO);
    EXPECT_TRUE(io);
    if (!io) return {};
    EXPECT_EQ(io->LoadXml(String(xml)), S_OK);
    return Query<IXmlDocument>(io.get(), kIidXmlDocument);
  }

  Ref<IToastNotification> Toast(const wchar_t* xml) {
    auto document = Document(xml);
    Ref<IToastNotificationFactory> factory;
    EXPECT_EQ(RoGetActivationFactory(String(kToastNotificationClass), kIidToastNotificationFactory,
                                     reinterpret_cast<void**>(factory.Put())),
              S_OK);
    if (!document || !factory) return {};
    Ref<IToastNotification> toast;
    EXPECT_EQ(factory->CreateToastNotification(document.get(), toast.Put()), S_OK);
    return toast;
  }

  std::string Record() const { return ReadFile(record_); }
  std::string History() const { return ReadFile(history_); }

  // A toast tagged `tag` in `group`.
  Ref<IToastNotification> Tagged(const wchar_t* xml, const wchar_t* tag, const wchar_t* group) {
    auto toast = Toast(xml);
    auto tagged = Query<IToastNotification2>(toast.get(), kIidToastNotification2);
    EXPECT_TRUE(tagged);
    if (!tagged) return {};
    EXPECT_EQ(tagged->put_Tag(String(tag)), S_OK);
    EXPECT_EQ(tagged->put_Group(String(group)), S_OK);
    return toast;
  }

  Ref<IToastNotificationHistory> HistoryObject() {
    Ref<IToastNotificationManagerStatics2> manager;
    EXPECT_EQ(RoGetActivationFactory(String(kToastNotificationManagerClass), kIidToastNotificationManagerStatics2,
                                     reinterpret_cast<void**>(manager.Put())),
              S_OK);
    Ref<IToastNotificationHistory> history;
    if (manager) EXPECT_EQ(manager->get_History(history.Put()), S_OK);
    return history;
  }

  std::wstring record_;
  std::wstring history_;
};

TEST_F(ToastStandin, ShowRecordsTheAppIdAndTheXmlOnOneLine) {
  const wchar_t* xml =
      L"<toast>\n  <visual><binding template=\"ToastGeneric\">"
      L"<text>Caf\u00e9 \u2713</text></binding></visual>\n</toast>";
  auto document = Document(xml);
  Ref<IToastNotificationFactory> factory;
  ASSERT_EQ(RoGetActivationFactory(String(kToastNotificationClass), kIidToastNotificationFactory,
                                   reinterpret_cast<void**>(factory.Put())),
            S_OK);
  Ref<IToastNotification> toast;
  ASSERT_EQ(factory->CreateToastNotification(document.get(), toast.Put()), S_OK);
  auto notifier = Notifier();
  ASSERT_TRUE(notifier);

  int setting = -1;
  EXPECT_EQ(notifier->get_Setting(&setting), S_OK);
  EXPECT_EQ(setting, kNotificationSettingEnabled);
  EXPECT_EQ(notifier->Show(toast.get()), S_OK);

  EXPECT_EQ(Record(),
            "shown Velmora.Desktop <toast>\\n  <visual><binding template=\"ToastGeneric\">"
            "<text>Caf\xc3\xa9 \xe2\x9c\x93</text></binding></visual>\\n</toast>\n");
  // The toast keeps the document it was made from, and both are agile as
  // Windows' own are (the program may hand them between threads).
  Ref<IXmlDocument> content;
  ASSERT_EQ(toast->get_Content(content.Put()), S_OK);
  EXPECT_TRUE(SameObject(content.get(), document.get()));
  EXPECT_TRUE(Query<IUnknown>(toast.get(), kIidAgileObject));
  EXPECT_TRUE(Query<IUnknown>(document.get(), kIidAgileObject));
}

TEST_F(ToastStandin, TheUsersAnswerArrivesLaterOnAnotherThreadAtItsOwnToast) {
  auto notifier = Notifier();
  auto clicked_toast = Toast(L"<toast><visual><text>one</text></visual></toast>");
  auto dismissed_toast = Toast(L"<toast><visual><text>two</text></visual></toast>");
  ASSERT_TRUE(notifier && clicked_toast && dismissed_toast);

  Seen clicked, dismissed, wrong;
  bool args_given = false;
  auto on_click = Activated::Make([&](IToastNotification* sender, IInspectable* args) {
    args_given = args != nullptr;
    clicked.Note(sender);
  });
  auto on_dismiss = Dismissed::Make([&](IToastNotification* sender, IToastDismissedEventArgs* args) {
    args->get_Reason(&dismissed.reason);
    dismissed.Note(sender);
  });
  auto wrong_click = Activated::Make([&](IToastNotification* sender, IInspectable*) { wrong.Note(sender); });
  auto wrong_dismiss =
      Dismissed::Make([&](IToastNotification* sender, IToastDismissedEventArgs*) { wrong.Note(sender); });
  EventRegistrationToken token;
  ASSERT_EQ(clicked_toast->add_Activated(on_click.get(), &token), S_OK);
  ASSERT_EQ(clicked_toast->add_Dismissed(wrong_dismiss.get(), &token), S_OK);
  ASSERT_EQ(dismissed_toast->add_Activated(wrong_click.get(), &token), S_OK);
  ASSERT_EQ(dismissed_toast->add_Dismissed(on_dismiss.get(), &token), S_OK);

  SetEnvironmentVariableW(L"VELMORA_TOAST_STANDIN_CLICK", L"1");
  ASSERT_EQ(notifier->Show(clicked_toast.get()), S_OK);
  // Show returns at once; the user answers some 500 ms later.
  EXPECT_EQ(clicked.times, 0);
  ASSERT_TRUE(clicked.Wait());
  SetEnvironmentVariableW(L"VELMORA_TOAST_STANDIN_CLICK", L"dismiss");
  ASSERT_EQ(notifier->Show(dismissed_toast.get()), S_OK);
  ASSERT_TRUE(dismissed.Wait());

  EXPECT_TRUE(SameObject(clicked.sender.get(), clicked_toast.get()));
  EXPECT_TRUE(args_given);
  EXPECT_NE(clicked.thread, GetCurrentThreadId());
  EXPECT_TRUE(SameObject(dismissed.sender.get(), dismissed_toast.get()));
  EXPECT_EQ(dismissed.reason, kDismissedUserCanceled);
  EXPECT_NE(dismissed.thread, GetCurrentThreadId());
  EXPECT_EQ(wrong.times, 0);
  EXPECT_EQ(Record(),
            "shown Velmora.Desktop <toast><visual><text>one</text></visual></toast>\n"
            "clicked\n"
            "shown Velmora.Desktop <toast><visual><text>two</text></visual></toast>\n"
            "dismissed 0\n");
}

TEST_F(ToastStandin, HideDismissesAtOnceAsApplicationHiddenToTheHandlersStillAdded) {
  auto notifier = Notifier();
  auto toast = Toast(L"<toast/>");
  ASSERT_TRUE(notifier && toast);
  Seen kept, removed;
  auto on_kept = Dismissed::Make([&](IToastNotification* sender, IToastDismissedEventArgs* args) {
    args->get_Reason(&kept.reason);
    kept.Note(sender);
  });
  auto on_removed =
      Dismissed::Make([&](IToastNotification* sender, IToastDismissedEventArgs*) { removed.Note(sender); });
  EventRegistrationToken kept_token, removed_token;
  ASSERT_EQ(toast->add_Dismissed(on_kept.get(), &kept_token), S_OK);
  ASSERT_EQ(toast->add_Dismissed(on_removed.get(), &removed_token), S_OK);
  ASSERT_NE(kept_token.value, removed_token.value);
  ASSERT_EQ(toast->remove_Dismissed(removed_token), S_OK);

  ASSERT_EQ(notifier->Show(toast.get()), S_OK);
  ASSERT_EQ(notifier->Hide(toast.get()), S_OK);

  // Raised before Hide returned, on the program's own thread.
  EXPECT_EQ(kept.times, 1);
  EXPECT_EQ(kept.thread, GetCurrentThreadId());
  EXPECT_EQ(kept.reason, kDismissedApplicationHidden);
  EXPECT_TRUE(SameObject(kept.sender.get(), toast.get()));
  EXPECT_EQ(removed.times, 0);
  EXPECT_EQ(Record(), "shown Velmora.Desktop <toast/>\nhidden\n");
}

// The notifier's Setting: enabled; off where the user turned the app's
// toasts off; unreadable for an app that never showed one, until it does.
// Show's failures: at once, or Failed raised later on another thread.
TEST_F(ToastStandin, AnswersAsWindowsDoesOnAFreshInstallAndWhenToastsFail) {
  auto notifier = Notifier();
  ASSERT_TRUE(notifier);
  int setting = -1;
  SetEnvironmentVariableW(L"VELMORA_TOAST_STANDIN_SETTING", L"off");
  EXPECT_EQ(notifier->get_Setting(&setting), S_OK);
  EXPECT_EQ(setting, kNotificationSettingDisabledForApplication);

  SetEnvironmentVariableW(L"VELMORA_TOAST_STANDIN_SETTING", L"unread-until-shown");
  EXPECT_EQ(notifier->get_Setting(&setting), static_cast<HRESULT>(0x80070490));
  SetEnvironmentVariableW(L"VELMORA_TOAST_STANDIN_SHOW", L"fails");
  auto refused = Toast(L"<toast><visual><text>refused</text></visual></toast>");
  EXPECT_EQ(notifier->Show(refused.get()), static_cast<HRESULT>(0x80070490));
  EXPECT_EQ(notifier->get_Setting(&setting), static_cast<HRESULT>(0x80070490));  // nothing shown yet

  SetEnvironmentVariableW(L"VELMORA_TOAST_STANDIN_SHOW", L"fails-later");
  auto failing = Tagged(L"<toast/>", L"1", L"run");
  ASSERT_TRUE(failing);
  Seen failed;
  auto on_failed = Failed::Make([&](IToastNotification* sender, IInspectable*) { failed.Note(sender); });
  EventRegistrationToken token;
  ASSERT_EQ(failing->add_Failed(on_failed.get(), &token), S_OK);
  ASSERT_EQ(notifier->Show(failing.get()), S_OK);
  // Shown once: the setting reads from now on.
  setting = -1;
  EXPECT_EQ(notifier->get_Setting(&setting), S_OK);
  EXPECT_EQ(setting, kNotificationSettingEnabled);
  ASSERT_TRUE(failed.Wait());
  EXPECT_TRUE(SameObject(failed.sender.get(), failing.get()));
  EXPECT_NE(failed.thread, GetCurrentThreadId());
  EXPECT_EQ(Record(), "shown Velmora.Desktop <toast/>\nfailed\n");
  EXPECT_EQ(History(), "");  // a toast that failed is not in the notification centre
}

// Entries of the notification centre by app, group and tag: a Show adds
// one, a click takes it away, a time-out and Hide leave it, and the
// history's call naming the app removes it (the one without fails).
TEST_F(ToastStandin, TheNotificationCentreKeepsWhatWasNotClickedOrRemoved) {
  auto notifier = Notifier();
  auto history = HistoryObject();
  ASSERT_TRUE(notifier && history);
  Seen clicked, timed_out;
  auto on_click = Activated::Make([&](IToastNotification* sender, IInspectable*) { clicked.Note(sender); });
  auto on_time_out = Dismissed::Make([&](IToastNotification* sender, IToastDismissedEventArgs* args) {
    args->get_Reason(&timed_out.reason);
    timed_out.Note(sender);
  });
  EventRegistrationToken token;

  auto first = Tagged(L"<toast/>", L"1", L"run");
  ASSERT_EQ(first->add_Activated(on_click.get(), &token), S_OK);
  SetEnvironmentVariableW(L"VELMORA_TOAST_STANDIN_CLICK", L"1");
  ASSERT_EQ(notifier->Show(first.get()), S_OK);
  ASSERT_TRUE(clicked.Wait());
  EXPECT_EQ(History(), "");

  auto second = Tagged(L"<toast/>", L"2", L"run");
  ASSERT_EQ(second->add_Dismissed(on_time_out.get(), &token), S_OK);
  SetEnvironmentVariableW(L"VELMORA_TOAST_STANDIN_CLICK", L"timeout");
  ASSERT_EQ(notifier->Show(second.get()), S_OK);
  ASSERT_TRUE(timed_out.Wait());
  EXPECT_EQ(timed_out.reason, kDismissedTimedOut);
  SetEnvironmentVariableW(L"VELMORA_TOAST_STANDIN_CLICK", nullptr);
  auto third = Tagged(L"<toast/>", L"3", L"run");
  ASSERT_EQ(notifier->Show(third.get()), S_OK);
  ASSERT_EQ(notifier->Hide(third.get()), S_OK);
  EXPECT_EQ(History(), "Velmora.Desktop run 2\nVelmora.Desktop run 3\n");

  EXPECT_EQ(history->RemoveGroupedTag(String(L"3"), String(L"run")), static_cast<HRESULT>(0x80070490));
  EXPECT_EQ(history->RemoveGroupedTagWithId(String(L"3"), String(L"run"), String(L"Other.App")), S_OK);
  EXPECT_EQ(History(), "Velmora.Desktop run 2\nVelmora.Desktop run 3\n");
  EXPECT_EQ(history->RemoveGroupedTagWithId(String(L"3"), String(L"run"), String(kAppId)), S_OK);
  EXPECT_EQ(History(), "Velmora.Desktop run 2\n");
  EXPECT_EQ(Record(),
            "shown Velmora.Desktop <toast/>\nclicked\nshown Velmora.Desktop <toast/>\ntimed out\n"
            "shown Velmora.Desktop <toast/>\nhidden\n");
}

TEST_F(ToastStandin, ClassesItDoesNotServeAreErrors) {
  // Not registered: combase's answer.
  Ref<IActivationFactory> factory;
  EXPECT_EQ(RoGetActivationFactory(String(L"Windows.UI.Notifications.ToastNotificationHistory"),
                                   __uuidof(IActivationFactory), reinterpret_cast<void**>(factory.Put())),
            REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(factory);

  // Asked of the stand-in itself, loaded by combase for a class it serves.
  ASSERT_TRUE(Notifier());
  HMODULE standin = GetModuleHandleW(L"toast-standin.dll");
  ASSERT_NE(standin, nullptr);
  auto get_factory = reinterpret_cast<HRESULT(WINAPI*)(HSTRING, IActivationFactory**)>(
      reinterpret_cast<void*>(GetProcAddress(standin, "DllGetActivationFactory")));
  ASSERT_NE(get_factory, nullptr);
  EXPECT_EQ(get_factory(String(L"Windows.UI.Notifications.ToastNotificationHistory"),
                        factory.Put()),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_FALSE(factory);

  // A document the stand-in did not make gives no toast.
  Ref<IToastNotificationFactory> toasts;
  ASSERT_EQ(RoGetActivationFactory(String(kToastNotificationClass), kIidToastNotificationFactory,
                                   reinterpret_cast<void**>(toasts.Put())),
            S_OK);
  auto notifier = Notifier();
  Ref<IToastNotification> toast;
  EXPECT_EQ(toasts->CreateToastNotification(reinterpret_cast<IXmlDocument*>(notifier.get()),
                                            toast.Put()),
            E_INVALIDARG);
  EXPECT_FALSE(toast);
  EXPECT_EQ(Record(), "");
}

}  // namespace
