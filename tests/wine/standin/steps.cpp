// The test script: one step at a time from a timer on the engine's thread,
// so that what the host posts to its own loop in answer is handled before
// the next step.
//
//   navigate <uri>          the user clicks a link (NavigationStarting,
//                           IsUserInitiated; NavigationCompleted follows)
//   navigate-script <uri>   the page's script navigates, no input at all
//   redirect <uri> <to>     a navigation the server redirects (two
//                           NavigationStarting, the second IsRedirected)
//   frame-navigate <uri>    a frame loads (FrameNavigationStarting)
//   frame-launch <origin> <uri>
//                           a frame's link to an external scheme after a
//                           click (FrameNavigationStarting, then
//                           LaunchingExternalUriScheme with the frame's
//                           origin as InitiatingOrigin; the runtime's prompt
//                           unless cancelled)
//   download <uri>          the page starts a download (DownloadStarting)
//   connectivity 0|1        the system's network list loses / regains
//                           connectivity and tells its listeners
//   service-down <status>   every later navigation fails with this
//                           COREWEBVIEW2_WEB_ERROR_STATUS (a number) until
//   service-up              the service answers again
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
//   move <x> <y>            the user moves the host window
//   minimize / restore      the user minimises / restores the host window
//   wait <ms>               let the host's loop run
//   close                   the user closes the host window
//   renderer-exited, renderer-unresponsive, frame-renderer-exited,
//   browser-exited          an engine process failed (ProcessFailed)
//   fail-environment <hr>   (read at start) the engine cannot start
//   fail-restart <hr>       (read at start) every environment after the
//                           first fails, reported through its handler
//   fail-controller <hr>    (read at start) creating the web view fails,
//                           reported through its handler
//   fail-hookup <event> <hr>
//                           (read at start) registering a handler for that
//                           event (NavigationStarting, DownloadStarting...)
//                           fails with hr
//   runtime-level <n>       (read at start) the runtime offers
//                           ICoreWebView2 up to ICoreWebView2_<n> (18)
#include <string>
#include <string_view>
#include <utility>

#include "engine.h"

namespace velmora::standin {
namespace {

constexpr wchar_t kOtherAppClass[] = L"VelmoraStandInOtherApplication";
constexpr UINT_PTR kStepTimer = 1;
constexpr UINT kStepInterval = 50;

std::size_t next_step = 0;

bool ReadAtStart(const Step& step) { return step.verb.starts_with("fail-") || step.verb == "runtime-level"; }

std::pair<std::string, std::string> Split(const std::string& argument) {
  const std::size_t space = argument.find(' ');
  if (space == std::string::npos) return {argument, ""};
  return {argument.substr(0, space), argument.substr(space + 1)};
}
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
  } else if (step.verb == "move") {
    const auto [x, y] = Split(step.argument);
    if (HWND host = HostWindow()) SetWindowPos(host, nullptr, std::stoi(x), std::stoi(y), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  } else if (step.verb == "minimize" || step.verb == "restore") {
    if (HWND host = HostWindow()) ShowWindow(host, step.verb == "minimize" ? SW_MINIMIZE : SW_RESTORE);
  } else if (step.verb == "connectivity") {
    SetNetworkConnected(step.argument == "1");
  } else if (step.verb == "service-down") {
    SetServiceFailure(static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(std::stoi(step.argument)));
  } else if (step.verb == "service-up") {
    SetServiceFailure(COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
  } else if (step.verb == "window-title") {
    wchar_t title[512] = {};
    if (HWND host = HostWindow()) GetWindowTextW(host, title, 512);
    Record("window-title " + Escape(Utf8(title)));
  } else if (controller == nullptr) {
    Record("no-web-view");
  } else if (step.verb == "navigate" || step.verb == "navigate-script") {
    WebView& webview = controller->webview();
    const UINT64 id = next_step + 1;
    webview.CompleteNavigation(id, !webview.RaiseNavigationStarting(Utf16(step.argument), false, id,
                                                                     step.verb == "navigate"));
  } else if (step.verb == "redirect") {
    const auto [from, to] = Split(step.argument);
    WebView& webview = controller->webview();
    const UINT64 id = next_step + 1;
    const bool loaded = webview.RaiseNavigationStarting(Utf16(from), false, id) &&
                        webview.RaiseNavigationStarting(Utf16(to), true, id);
    webview.CompleteNavigation(id, !loaded);
  } else if (step.verb == "frame-navigate") {
    controller->webview().RaiseFrameNavigationStarting(Utf16(step.argument));
  } else if (step.verb == "frame-launch") {
    // The frame's navigation starts; the runtime then finds an external
    // scheme and asks before launching it.
    const auto [origin, uri] = Split(step.argument);
    controller->webview().RaiseFrameNavigationStarting(Utf16(uri));
    controller->webview().RaiseLaunchingExternalUriScheme(Utf16(origin), Utf16(uri));
  } else if (step.verb == "download") {
    controller->webview().RaiseDownloadStarting(Utf16(step.argument));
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
  while (next_step < steps.size() && ReadAtStart(steps[next_step])) ++next_step;
  if (next_step >= steps.size()) {
    KillTimer(step_window, kStepTimer);
    return;
  }
  Run(steps[next_step++]);
}

}  // namespace

std::string StartOption(std::string_view verb) {
  for (const Step& step : ScriptSteps()) {
    if (step.verb == verb) return step.argument;
  }
  return {};
}

int RuntimeLevel() {
  static const int level = [] {
    const std::string option = StartOption("runtime-level");
    return option.empty() ? 18 : std::stoi(option);
  }();
  return level;
}

HRESULT HookupFailure(std::string_view event) {
  for (const Step& step : ScriptSteps()) {
    if (step.verb != "fail-hookup") continue;
    const auto [name, code] = Split(step.argument);
    if (name == event) return static_cast<HRESULT>(std::stoul(code, nullptr, 16));
  }
  return S_OK;
}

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
