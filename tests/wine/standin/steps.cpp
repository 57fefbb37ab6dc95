// The test script: one step at a time from a timer on the engine's thread,
// so that what the host posts to its own loop in answer is handled before
// the next step.
//
//   navigate <uri>          the page navigates (NavigationStarting)
//   redirect <uri> <to>     a navigation the server redirects (two
//                           NavigationStarting, the second IsRedirected)
//   open <uri>              window.open from a click (NewWindowRequested)
//   open-unprompted <uri>   window.open that no user gesture started
//                           (NewWindowRequested, IsUserInitiated false)
//   title <text>            the document title changes
//   window-title            record the host window's title
//   request <uri>           the page requests a resource (WebResourceRequested)
//   deactivate / activate   another application's window takes the
//                           activation / the host's window takes it back
//   blur / focus-view       the keyboard focus leaves the web view while the
//                           window stays active / the user clicks into it
//   resize <w> <h>          the user resizes the host window (outer size)
//   wait <ms>               let the host's loop run
//   close                   the user closes the host window
//   renderer-exited, renderer-unresponsive, frame-renderer-exited,
//   browser-exited          an engine process failed (ProcessFailed)
//   fail-environment <hr>   (read at start) the engine cannot start
//   fail-restart <hr>       (read at start) every environment after the
//                           first fails, reported through its handler
//   fail-controller <hr>    (read at start) creating the web view fails,
//                           reported through its handler
#include <string>

#include "engine.h"

namespace velmora::standin {
namespace {

constexpr wchar_t kOtherAppClass[] = L"VelmoraStandInOtherApplication";
constexpr UINT_PTR kStepTimer = 1;
constexpr UINT kStepInterval = 50;

std::size_t next_step = 0;
ULONGLONG resume_at = 0;
HWND step_window = nullptr;

HWND HostWindow() {
  Controller* controller = CurrentController();
  return controller != nullptr ? GetAncestor(controller->parent(), GA_ROOT) : nullptr;
}

HWND OtherApplicationWindow() {
  static const HWND window = [] {
    WNDCLASSEXW other_class{};
    other_class.cbSize = sizeof other_class;
    other_class.lpfnWndProc = DefWindowProcW;
    other_class.hInstance = GetModuleHandleW(nullptr);
    other_class.lpszClassName = kOtherAppClass;
    RegisterClassExW(&other_class);
    return CreateWindowExW(0, kOtherAppClass, L"another application", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240,
                           nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  }();
  return window;
}

void Run(const Step& step) {
  Controller* controller = CurrentController();
  Record("step " + step.verb + (step.argument.empty() ? "" : " " + Escape(step.argument)));
  if (step.verb == "wait") {
    resume_at = GetTickCount64() + std::stoull(step.argument);
  } else if (step.verb == "close") {
    if (HWND host = HostWindow()) PostMessageW(host, WM_CLOSE, 0, 0);
  } else if (step.verb == "deactivate") {
    HWND other = OtherApplicationWindow();
    ShowWindow(other, SW_SHOWNORMAL);
    SetForegroundWindow(other);
    SetActiveWindow(other);
  } else if (step.verb == "activate") {
    if (HWND host = HostWindow()) {
      SetForegroundWindow(host);
      SetActiveWindow(host);
    }
  } else if (step.verb == "blur") {
    SetFocus(nullptr);
  } else if (step.verb == "focus-view") {
    if (controller != nullptr) controller->FocusView();
  } else if (step.verb == "resize") {
    const std::size_t space = step.argument.find(' ');
    if (HWND host = HostWindow(); host != nullptr && space != std::string::npos) {
      SetWindowPos(host, nullptr, 0, 0, std::stoi(step.argument.substr(0, space)),
                   std::stoi(step.argument.substr(space + 1)), SWP_NOMOVE | SWP_NOZORDER);
    }
  } else if (step.verb == "window-title") {
    wchar_t title[512] = {};
    if (HWND host = HostWindow()) GetWindowTextW(host, title, 512);
    Record("window-title " + Escape(Utf8(title)));
  } else if (controller == nullptr) {
    Record("no-web-view");
  } else if (step.verb == "navigate") {
    controller->webview().RaiseNavigationStarting(Utf16(step.argument), false, next_step + 1);
  } else if (step.verb == "redirect") {
    const std::size_t space = step.argument.find(' ');
    const std::wstring from = Utf16(step.argument.substr(0, space));
    const std::wstring to = Utf16(space == std::string::npos ? "" : step.argument.substr(space + 1));
    if (controller->webview().RaiseNavigationStarting(from, false, next_step + 1)) {
      controller->webview().RaiseNavigationStarting(to, true, next_step + 1);
    }
  } else if (step.verb == "open" || step.verb == "open-unprompted") {
    controller->webview().RaiseNewWindowRequested(Utf16(step.argument), step.verb == "open");
  } else if (step.verb == "renderer-exited") {
    controller->webview().RaiseProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
  } else if (step.verb == "renderer-unresponsive") {
    controller->webview().RaiseProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE);
  } else if (step.verb == "frame-renderer-exited") {
    controller->webview().RaiseProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED);
  } else if (step.verb == "browser-exited") {
    controller->webview().RaiseProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  } else if (step.verb == "title") {
    controller->webview().RaiseDocumentTitleChanged(Utf16(step.argument));
  } else if (step.verb == "request") {
    controller->webview().RaiseWebResourceRequested(Utf16(step.argument));
  }
}

void CALLBACK OnStepTimer(HWND, UINT, UINT_PTR, DWORD) {
  const auto& steps = ScriptSteps();
  if (GetTickCount64() < resume_at) return;
  while (next_step < steps.size() && steps[next_step].verb.starts_with("fail-")) ++next_step;
  if (next_step >= steps.size()) {
    KillTimer(step_window, kStepTimer);
    return;
  }
  Run(steps[next_step++]);
}

}  // namespace

void StartScript() {
  static bool started = false;
  if (started || ScriptSteps().empty()) return;
  started = true;
  // A message-only window of our own carries the timer.
  step_window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  SetTimer(step_window, kStepTimer, kStepInterval, OnStepTimer);
}

}  // namespace velmora::standin
