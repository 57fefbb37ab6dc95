// One instance of the application per user session, so that two engines
// never share one profile (both write its storage, and what one wrote is
// lost), and so that the setup can tell when the program has ended: a named
// mutex under the app id (Local\<app id>), owned by the first start for as
// long as it runs. Windows abandons it when the process ends, however it
// ends, and a waiter then gets it.
//   - A later start finds the running instance's window, brings it to the
//     front (restored if minimised) and ends.
//   - The setup holds the same mutex while it replaces the program's files.
//     A start meanwhile finds no window: it waits for the mutex, and so for
//     the setup to end, then starts the program that is installed by then
//     as a process of its own and ends (the files it loaded were the
//     earlier release's).
//   - A mutex that cannot be made leaves the program to run on its own.
#include <windows.h>

#include <string>

#include "framework/win32/app.h"
#include "framework/win32/text.h"

namespace velmora::framework::win32 {
namespace {

// How long a start waits for a setup (or a start that has no window yet).
constexpr DWORD kWaitForOwner = 120'000;  // ms
constexpr DWORD kLookInterval = 250;      // ms

std::wstring MutexName(const App& app) {
  const std::string id = app.context.config != nullptr ? std::string(app.context.config->app_id) : "";
  return L"Local\\" + Utf8ToUtf16(id.empty() ? "velmora" : id);
}

// The running instance's window: ours by class, of another process.
HWND RunningWindow() {
  HWND window = nullptr;
  while ((window = FindWindowExW(nullptr, window, kWebViewWindowClass, nullptr)) != nullptr) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != GetCurrentProcessId()) return window;
  }
  return nullptr;
}

// The user started this process, so it may hand the foreground on. Posted,
// not sent: a running instance that hangs must not hang this start too.
void Raise(HWND window) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  AllowSetForegroundWindow(owner);
  if (IsIconic(window)) ShowWindowAsync(window, SW_RESTORE);
  SetForegroundWindow(window);
}

}  // namespace

Result<InstanceClaim> ClaimInstance(App& app) {
  const std::wstring name = MutexName(app);
  HANDLE mutex = CreateMutexW(nullptr, TRUE, name.c_str());
  if (mutex == nullptr) return InstanceClaim::Running;
  if (GetLastError() != ERROR_ALREADY_EXISTS) {
    app.instance_mutex = mutex;  // owned until the process ends
    return InstanceClaim::Running;
  }
  for (DWORD waited = 0; waited < kWaitForOwner; waited += kLookInterval) {
    if (HWND window = RunningWindow()) {
      CloseHandle(mutex);
      Raise(window);
      return InstanceClaim::HandedToRunning;
    }
    const DWORD taken = WaitForSingleObject(mutex, kLookInterval);
    if (taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED) {
      if (StartInstalledAfresh(mutex)) return InstanceClaim::HandedToRunning;
      app.instance_mutex = mutex;
      return InstanceClaim::Running;
    }
    if (taken == WAIT_FAILED) break;
  }
  CloseHandle(mutex);
  return Error{"another instance is already running"};
}

}  // namespace velmora::framework::win32
