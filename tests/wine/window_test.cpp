// The Win32 main window under Wine with a display: size, minimum, centring,
// title and icon; the end of the loop; setup failures; focus gains.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>
#include <functional>
#include <mutex>
#include <thread>

#include "framework/framework.h"
#include "framework/win32/app.h"
#include "framework/win32/icon.h"
#include "framework/win32/text.h"
#include "shell/setup.h"
#include "start_process.h"
#include "test_engine.h"
#include "wine_test_util.h"

namespace velmora::framework {
namespace {

using namespace std::chrono_literals;
using wine_test::ProgramFolder;

constexpr wchar_t kPersianTitle[] = L"\u0648\u0644\u0645\u0648\u0631\u0627 | Velmora";

WebViewWindowDescription MainDescription() {
  WebViewWindowDescription description;
  description.label = "main";
  description.title = std::string(kMainWindowTitle);
  description.inner_size = kMainWindowInnerSize;
  description.min_inner_size = kMainWindowMinInnerSize;
  description.centered = true;
  description.profile_directory = L"C:\\profile";
  return description;
}

// What a test does once the loop runs with the main window open; the windows
// are closed after it.
std::function<void(App&)> g_when_running;
App* g_app = nullptr;

void CALLBACK WhenRunning(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  g_when_running(*g_app);
  // A failed assertion ends the test's steps early: close what is open.
  if (testing::Test::HasFatalFailure()) {
    for (const auto& window : g_app->windows) PostMessageW(window->handle, WM_CLOSE, 0, 0);
  }
}

struct Recorded {
  std::mutex mutex;
  std::vector<WindowEvent> events;

  std::vector<bool> FocusChanges() {
    std::lock_guard lock(mutex);
    std::vector<bool> changes;
    for (const WindowEvent& event : events) {
      if (event.kind == WindowEventKind::Focused) changes.push_back(event.focused);
    }
    return changes;
  }
  bool Saw(WindowEventKind kind) {
    std::lock_guard lock(mutex);
    return std::any_of(events.begin(), events.end(), [&](const WindowEvent& event) { return event.kind == kind; });
  }
};

RunEnd RunWithMainWindow(Recorded& recorded, std::function<void(App&)> when_running,
                         SetupStep setup = nullptr) {
  g_when_running = std::move(when_running);
  AppBuilder builder = DefaultAppBuilder();
  builder.setup = setup ? std::move(setup) : [](App& app) -> Status {
    g_app = &app;
    if (Status status = BuildWebViewWindow(app, MainDescription())) return status;
    SetTimer(nullptr, 0, 200, WhenRunning);
    return std::nullopt;
  };
  builder.window_event_handlers.push_back([&recorded](WebViewWindow&, const WindowEvent& event) {
    std::lock_guard lock(recorded.mutex);
    recorded.events.push_back(event);
  });
  AppContext context;
  context.config = &wine_test::TestConfig();
  context.default_window_icon = LoadDefaultWindowIcon();
  return BuildAndRun(std::move(builder), std::move(context));
}

void Close(WebViewWindow& window) { PostMessageW(window.handle, WM_CLOSE, 0, 0); }

SIZE ClientSize(HWND handle) {
  RECT client{};
  GetClientRect(handle, &client);
  return SIZE{client.right, client.bottom};
}

class Window : public testing::Test {
 protected:
  void SetUp() override {
    if (!wine_test::HasDisplay()) GTEST_SKIP() << "needs a display (DISPLAY): run under xvfb-run";
    win32::g_fail_engine_creation = false;
  }
};

TEST_F(Window, OpensAtItsSizeCentredWithTitleAndIconThenClosing) {
  Recorded recorded;
  const RunEnd end = RunWithMainWindow(recorded, [](App& app) {
    WebViewWindow* window = FindWebViewWindow(app, "main");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(FindWebViewWindow(app, "other"), nullptr);
    EXPECT_EQ(&AppOf(*window), &app);
    HWND handle = window->handle;
    EXPECT_TRUE(IsWindowVisible(handle));

    wchar_t title[64] = {};
    GetWindowTextW(handle, title, 64);
    EXPECT_STREQ(title, kPersianTitle);

    const int dpi = static_cast<int>(GetDpiForWindow(handle));
    const SIZE client = ClientSize(handle);
    EXPECT_EQ(client.cx, MulDiv(1360, dpi, 96));
    EXPECT_EQ(client.cy, MulDiv(900, dpi, 96));

    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT outer{};
    GetWindowRect(handle, &outer);
    EXPECT_LE(std::abs((outer.left - work.left) - (work.right - outer.right)), 1) << outer.left << " " << outer.right;
    EXPECT_LE(std::abs((outer.top - work.top) - (work.bottom - outer.bottom)), 1) << outer.top << " " << outer.bottom;

    // The web view fills the client area.
    ASSERT_NE(window->engine, nullptr);
    const SIZE engine_client = ClientSize(win32::EngineWindow(*window->engine));
    EXPECT_EQ(engine_client.cx, client.cx);
    EXPECT_EQ(engine_client.cy, client.cy);

    // The default window icon, pixel for pixel the 32x32 PNG.
    auto* icon = reinterpret_cast<HICON>(SendMessageW(handle, WM_GETICON, ICON_BIG, 0));
    ASSERT_NE(icon, nullptr);
    const std::optional<Icon> pixels = win32::IconPixels(icon);
    ASSERT_TRUE(pixels);
    EXPECT_TRUE(pixels->rgba == wine_test::ReadBytes(ProgramFolder() / L"32x32.rgba"));

    // The minimum: reported to the system, and enforced on a smaller size.
    MINMAXINFO limits{};
    SendMessageW(handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    RECT minimum{0, 0, MulDiv(840, dpi, 96), MulDiv(600, dpi, 96)};
    AdjustWindowRectExForDpi(&minimum, static_cast<DWORD>(GetWindowLongPtrW(handle, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(GetWindowLongPtrW(handle, GWL_EXSTYLE)), static_cast<UINT>(dpi));
    EXPECT_EQ(limits.ptMinTrackSize.x, minimum.right - minimum.left);
    EXPECT_EQ(limits.ptMinTrackSize.y, minimum.bottom - minimum.top);
    SetWindowPos(handle, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    const SIZE smallest = ClientSize(handle);
    EXPECT_EQ(smallest.cx, MulDiv(840, dpi, 96));
    EXPECT_EQ(smallest.cy, MulDiv(600, dpi, 96));

    EXPECT_FALSE(SetTitle(*window, "\u0639\u0646\u0648\u0627\u0646 \u0635\u0641\u062D\u0647"));
    GetWindowTextW(handle, title, 64);
    EXPECT_STREQ(title, L"\u0639\u0646\u0648\u0627\u0646 \u0635\u0641\u062D\u0647");

    EXPECT_FALSE(EvaluateScript(*window, "refresh()"));
    EXPECT_EQ(win32::EvaluatedScripts(*window->engine), std::vector<std::string>{"refresh()"});
    Close(*window);
  });
  EXPECT_TRUE(std::holds_alternative<Closed>(end));
  EXPECT_TRUE(recorded.Saw(WindowEventKind::CloseRequested));
  EXPECT_TRUE(recorded.Saw(WindowEventKind::Destroyed));
  EXPECT_EQ(FindWindowW(L"VelmoraWebViewWindow", nullptr), nullptr);
}

TEST_F(Window, SetupErrorLeavesNoWindowOpen) {
  Recorded recorded;
  const RunEnd end = RunWithMainWindow(recorded, nullptr, [](App& app) -> Status {
    if (Status status = BuildWebViewWindow(app, MainDescription())) return status;
    return Error{"unknown path"};
  });
  ASSERT_TRUE(std::holds_alternative<SetupFailed>(end));
  EXPECT_EQ(std::get<SetupFailed>(end).error.text, "unknown path");
  EXPECT_EQ(FindWindowW(L"VelmoraWebViewWindow", nullptr), nullptr);
}

TEST_F(Window, WebViewThatCannotBeCreatedFailsTheBuild) {
  win32::g_fail_engine_creation = true;
  Recorded recorded;
  const RunEnd end = RunWithMainWindow(recorded, nullptr, [](App& app) -> Status {
    Status status = BuildWebViewWindow(app, MainDescription());
    EXPECT_TRUE(status);
    EXPECT_EQ(FindWebViewWindow(app, "main"), nullptr);
    return status;
  });
  win32::g_fail_engine_creation = false;
  ASSERT_TRUE(std::holds_alternative<SetupFailed>(end));
  EXPECT_EQ(std::get<SetupFailed>(end).error.text, "engine unavailable");
  EXPECT_EQ(FindWindowW(L"VelmoraWebViewWindow", nullptr), nullptr);
}

// The engine dies for good after its start: the loop ends at once with the
// engine's error as a runtime failure, and no window is left.
TEST_F(Window, EngineFailureAfterStartEndsTheRunWithItsError) {
  Recorded recorded;
  const RunEnd end = RunWithMainWindow(recorded, [](App& app) {
    WebViewWindow* window = FindWebViewWindow(app, "main");
    ASSERT_NE(window, nullptr);
    win32::ReportEngineFailure(*window->engine, "the browser is gone");
  });
  ASSERT_TRUE(std::holds_alternative<BuildFailed>(end));
  EXPECT_EQ(std::get<BuildFailed>(end).error.text, "the browser is gone");
  EXPECT_TRUE(recorded.Saw(WindowEventKind::Destroyed));
  EXPECT_EQ(FindWindowW(L"VelmoraWebViewWindow", nullptr), nullptr);
}

TEST_F(Window, SetupWithoutWindowEndsTheLoop) {
  Recorded recorded;
  int calls = 0;
  const RunEnd end = RunWithMainWindow(recorded, nullptr, [&calls](App&) -> Status {
    ++calls;
    return std::nullopt;
  });
  EXPECT_TRUE(std::holds_alternative<Closed>(end));
  EXPECT_EQ(calls, 1);
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
  for (auto waited = 0ms; waited < limit; waited += 20ms) {
    if (condition()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return condition();
}

// Another program's window takes the foreground and gives it back, twice:
// each return reports exactly one focus gain, each departure one loss.
TEST_F(Window, OneFocusGainPerReturnFromAnotherApplication) {
  Recorded recorded;
  std::thread driver;
  DWORD other_status = 0xFFFF;
  const RunEnd end = RunWithMainWindow(recorded, [&](App& app) {
    WebViewWindow* window = FindWebViewWindow(app, "main");
    ASSERT_NE(window, nullptr);
    HWND handle = window->handle;
    driver = std::thread([&recorded, &other_status, handle] {
      EXPECT_TRUE(WaitFor([&] { return recorded.FocusChanges() == std::vector<bool>{true}; }));
      std::wstring command = L"\"" + (ProgramFolder() / L"velmora-test-other-app.exe").wstring() + L"\" " +
                             std::to_wstring(reinterpret_cast<std::uintptr_t>(handle)) + L" 2";
      STARTUPINFOW startup{};
      startup.cb = sizeof startup;
      PROCESS_INFORMATION process{};
      if (wine_test::StartProcess(command, FALSE, 0, nullptr, startup, process)) {
        WaitForSingleObject(process.hProcess, 60000);
        GetExitCodeProcess(process.hProcess, &other_status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
      }
      WaitFor([&] { return recorded.FocusChanges().size() >= 5; }, 5s);
      std::this_thread::sleep_for(500ms);  // no late duplicates
      PostMessageW(handle, WM_CLOSE, 0, 0);
    });
  });
  driver.join();
  EXPECT_TRUE(std::holds_alternative<Closed>(end));
  EXPECT_EQ(other_status, 0u) << "the other program could not take or give back the foreground";
  EXPECT_EQ(recorded.FocusChanges(), (std::vector<bool>{true, false, true, false, true}));
}

// A page's element full screen: the window loses its frame and covers its
// display; leaving gives back the exact rectangle and maximised state, and
// a close while full screen keeps the window's own place, not the
// display's.
RECT WindowRect(HWND handle) {
  RECT rect{};
  GetWindowRect(handle, &rect);
  return rect;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(Window, FullScreenCoversTheDisplayAndGivesTheExactPlaceBack) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::filesystem::path state_file =
      std::filesystem::path(temp) / (L"velmora-full-screen-" + std::to_wstring(GetCurrentProcessId())) /
      L"window-state";
  std::filesystem::remove_all(state_file.parent_path());
  Recorded recorded;
  const RunEnd end = RunWithMainWindow(
      recorded,
      [](App& app) {
        WebViewWindow* window = FindWebViewWindow(app, "main");
        ASSERT_NE(window, nullptr);
        HWND handle = window->handle;
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(handle, MONITOR_DEFAULTTONEAREST), &monitor));
        SetWindowPos(handle, nullptr, 110, 70, 1000, 700, SWP_NOZORDER);
        const RECT normal = WindowRect(handle);
        ShowWindow(handle, SW_MAXIMIZE);
        const RECT maximised = WindowRect(handle);
        ShowWindow(handle, SW_RESTORE);

        struct Case {
          const char* name;
          bool maximise;
          bool twice;  // the engine reports the same state again
        };
        for (const Case& c : {Case{"from a normal window", false, false}, Case{"from maximised", true, true}}) {
          SCOPED_TRACE(c.name);
          if (c.maximise) ShowWindow(handle, SW_MAXIMIZE);
          const RECT before = WindowRect(handle);
          win32::SetFullScreen(*window, true);
          if (c.twice) win32::SetFullScreen(*window, true);
          EXPECT_TRUE(SameRect(WindowRect(handle), monitor.rcMonitor));
          EXPECT_EQ(GetWindowLongPtrW(handle, GWL_STYLE) & WS_CAPTION, 0);
          EXPECT_FALSE(IsZoomed(handle));
          // The view fills the whole display too.
          const SIZE view = ClientSize(win32::EngineWindow(*window->engine));
          EXPECT_EQ(view.cx, monitor.rcMonitor.right - monitor.rcMonitor.left);
          EXPECT_EQ(view.cy, monitor.rcMonitor.bottom - monitor.rcMonitor.top);
          win32::SetFullScreen(*window, false);
          if (c.twice) win32::SetFullScreen(*window, false);
          EXPECT_TRUE(SameRect(WindowRect(handle), before));
          EXPECT_TRUE(SameRect(before, c.maximise ? maximised : normal));
          EXPECT_EQ(IsZoomed(handle) != FALSE, c.maximise);
          EXPECT_EQ(GetWindowLongPtrW(handle, GWL_STYLE) & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
          ShowWindow(handle, SW_RESTORE);
          EXPECT_TRUE(SameRect(WindowRect(handle), normal));
        }
        // Closed while full screen: the normal place is what is kept.
        win32::SetFullScreen(*window, true);
        Close(*window);
      },
      [state_file](App& app) -> Status {
        g_app = &app;
        WebViewWindowDescription description = MainDescription();
        description.state_file = state_file;
        if (Status status = BuildWebViewWindow(app, std::move(description))) return status;
        SetTimer(nullptr, 0, 200, WhenRunning);
        return std::nullopt;
      });
  EXPECT_TRUE(std::holds_alternative<Closed>(end));
  const std::vector<std::uint8_t> bytes = wine_test::ReadBytes(state_file);
  const std::string kept(bytes.begin(), bytes.end());
  EXPECT_TRUE(kept.starts_with("x 110\ny 70\nwidth 1000\nheight 700\nmaximized 0\n")) << kept;
  std::filesystem::remove_all(state_file.parent_path());
}

}  // namespace
}  // namespace velmora::framework
