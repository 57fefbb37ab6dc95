// The stand-in's entry point, CreateCoreWebView2EnvironmentWithOptions, its
// environment object, and the engine thread's task queue.
#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "engine.h"

namespace velmora::standin {
namespace {

constexpr wchar_t kTaskWindowClass[] = L"VelmoraStandInTasks";
constexpr UINT kRunTasks = WM_APP + 1;

std::deque<std::function<void()>>& Tasks() {
  static std::deque<std::function<void()>> tasks;
  return tasks;
}

LRESULT CALLBACK TaskProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != kRunTasks) return DefWindowProcW(window, message, wparam, lparam);
  while (!Tasks().empty()) {
    std::function<void()> task = std::move(Tasks().front());
    Tasks().pop_front();
    task();
  }
  return 0;
}

HWND TaskWindow() {
  static const HWND window = [] {
    WNDCLASSEXW task_class{};
    task_class.cbSize = sizeof task_class;
    task_class.lpfnWndProc = TaskProc;
    task_class.hInstance = GetModuleHandleW(nullptr);
    task_class.lpszClassName = kTaskWindowClass;
    RegisterClassExW(&task_class);
    return CreateWindowExW(0, kTaskWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  }();
  return window;
}

// "fail-environment 0x80070002" in the script: the engine cannot start;
// "fail-restart 0x80004005": only the first environment can be made;
// "fail-controller 0x80070005": no web view can be made, which the
// controller's completion handler is told.
HRESULT ScriptedFailure(std::string_view verb) {
  for (const Step& step : ScriptSteps()) {
    if (step.verb == verb) return static_cast<HRESULT>(std::stoul(step.argument, nullptr, 16));
  }
  return S_OK;
}

int environments_created = 0;

}  // namespace

void PostTask(std::function<void()> task) {
  Tasks().push_back(std::move(task));
  PostMessageW(TaskWindow(), kRunTasks, 0, 0);
}

HRESULT Environment::CreateCoreWebView2Controller(
    HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  if (handler == nullptr) return E_POINTER;
  if (!IsWindow(parentWindow)) return E_INVALIDARG;
  Record(std::string("controller parent-is-top-level=") +
         (GetAncestor(parentWindow, GA_ROOT) == parentWindow ? "1" : "0"));
  handler->AddRef();
  PostTask([parentWindow, handler] {
    ComRef<Controller> controller;
    HRESULT result = ScriptedFailure("fail-controller");
    if (SUCCEEDED(result)) result = IsWindow(parentWindow) ? S_OK : E_ABORT;
    if (SUCCEEDED(result)) controller = ComRef<Controller>(new Controller(parentWindow));
    handler->Invoke(result, controller.get());
    handler->Release();
  });
  return S_OK;
}

HRESULT Environment::CreateWebResourceResponse(IStream* content, int statusCode, LPCWSTR reasonPhrase,
                                               LPCWSTR headers, ICoreWebView2WebResourceResponse** response) {
  if (response == nullptr) return E_POINTER;
  *response = new WebResourceResponse(content, statusCode, reasonPhrase != nullptr ? reasonPhrase : L"",
                                      headers != nullptr ? headers : L"");
  return S_OK;
}

HRESULT Environment::get_BrowserVersionString(LPWSTR* versionInfo) {
  *versionInfo = EngineString(L"0.0.0.0 velmora stand-in");
  return S_OK;
}

}  // namespace velmora::standin

// The documented loader entry point. The environment is handed over through
// the message loop, as the real loader does.
STDAPI CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler) {
  using namespace velmora::standin;
  if (environmentCreatedHandler == nullptr) return E_POINTER;
  const std::string browser_folder =
      browserExecutableFolder != nullptr ? Escape(Utf8(browserExecutableFolder)) : std::string("(none)");
  const std::string user_data =
      userDataFolder != nullptr ? Escape(Utf8(userDataFolder)) : std::string("(none)");
  Record("environment browser-folder=" + browser_folder + " user-data=" + user_data +
         " options=" + (environmentOptions != nullptr ? "given" : "(none)"));
  if (const HRESULT failure = ScriptedFailure("fail-environment"); FAILED(failure)) {
    Record("environment-failed");
    return failure;
  }
  const HRESULT restart_failure = ++environments_created > 1 ? ScriptedFailure("fail-restart") : S_OK;
  environmentCreatedHandler->AddRef();
  PostTask([environmentCreatedHandler, restart_failure] {
    if (FAILED(restart_failure)) {
      Record("environment-failed");
      environmentCreatedHandler->Invoke(restart_failure, nullptr);
    } else {
      ComRef<Environment> environment(new Environment);
      environmentCreatedHandler->Invoke(S_OK, environment.get());
    }
    environmentCreatedHandler->Release();
  });
  return S_OK;
}
