// One instance of the application per user and data folder, so that two
// engines never share one profile (both write its storage, and what one
// wrote is lost), and so that the setup can tell when the program has ended:
// a named mutex under the app id (Local\<app id>), owned by the first start
// for as long as it runs. Windows abandons it when the process ends, however
// it ends, and a waiter then gets it.
//   - A later start finds the running instance's window, brings it to the
//     front (restored if minimised) and ends.
//   - The setup holds the same mutex while it replaces the program's files.
//     A start meanwhile finds no window: it waits for the mutex, and so for
//     the setup to end, then starts the program that is installed by then
//     as a process of its own and ends (the files it loaded were the
//     earlier release's).
//   - A mutex that exists but cannot be opened (access denied) was made by
//     an instance run as administrator: it counts as running, and a start
//     raises its window or, without one, waits as above.
//   - A mutex that cannot be made otherwise leaves it to the lock below.
// Besides the mutex, a lock on a file in the data folder decides: the mutex
// is one session's (the same user signed in twice, as on a server with
// Remote Desktop, has two), the file is the profile's.
#include <windows.h>

#include <filesystem>
#include <string>

#include "framework/win32/app.h"
#include "framework/win32/text.h"

namespace velmora::framework::win32 {
namespace {

// How long a start waits for a setup (or a start that has no window yet).
constexpr DWORD kWaitForOwner = 120'000;  // ms
constexpr DWORD kLookInterval = 250;      // ms
// How long a start tries the data folder's lock: an instance that has just
// ended may still be closing its handles.
constexpr DWORD kLockWait = 2'000;  // ms

constexpr wchar_t kLockFile[] = L"instance.lock";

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

// The mutex exists, made by an instance run as administrator, and this
// start may not open it: that instance's window is raised once found (as
// far as Windows lets a lower process do so); a mutex that becomes ours
// (the instance ended) is kept.
Result<InstanceClaim> BesideAnElevatedInstance(App& app, const std::wstring& name) {
  for (DWORD waited = 0; waited < kWaitForOwner; waited += kLookInterval) {
    if (HWND window = RunningWindow()) {
      Raise(window);
      return InstanceClaim::HandedToRunning;
    }
    Sleep(kLookInterval);
    HANDLE mutex = CreateMutexW(nullptr, TRUE, name.c_str());
    if (mutex == nullptr) continue;
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      app.instance_mutex = mutex;
      return InstanceClaim::Running;
    }
    CloseHandle(mutex);  // another instance's, which a later look finds
  }
  return Error{"another instance is already running as administrator"};
}

}  // namespace

Result<InstanceClaim> ClaimInstance(App& app) {
  const std::wstring name = MutexName(app);
  HANDLE mutex = CreateMutexW(nullptr, TRUE, name.c_str());
  if (mutex == nullptr) {
    if (GetLastError() == ERROR_ACCESS_DENIED) return BesideAnElevatedInstance(app, name);
    return InstanceClaim::Running;
  }
  if (GetLastError() != ERROR_ALREADY_EXISTS) {
    app.instance_mutex = mutex;  // owned until the process ends
    return InstanceClaim::Running;
  }
  // Free at once (its last owner ended, or this thread owns it already):
  // nothing was waited for, and what this process loaded is what is
  // installed.
  const DWORD free = WaitForSingleObject(mutex, 0);
  if (free == WAIT_OBJECT_0 || free == WAIT_ABANDONED) {
    app.instance_mutex = mutex;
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
      // Held by another (the setup) until now: the files may have changed.
      if (StartInstalledAfresh(mutex)) return InstanceClaim::HandedToRunning;
      app.instance_mutex = mutex;
      return InstanceClaim::Running;
    }
    if (taken == WAIT_FAILED) break;
  }
  CloseHandle(mutex);
  return Error{"another instance is already running"};
}

Status LockDataFolder(App& app) {
  Result<std::filesystem::path> folder = LocalDataDirectory(app);
  const auto* path = std::get_if<std::filesystem::path>(&folder);
  if (path == nullptr) return std::nullopt;  // the setup step reports it
  // The app's own folder only: a data folder whose parent is missing cannot
  // hold a profile, and the setup step says so.
  CreateDirectoryW(path->c_str(), nullptr);
  const std::filesystem::path file = *path / kLockFile;
  for (DWORD waited = 0;; waited += kLookInterval) {
    // Shared with no one, and gone when the process ends however it ends,
    // so that it never keeps the folder from being removed.
    HANDLE lock = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (lock != INVALID_HANDLE_VALUE) {
      app.instance_lock = lock;  // held until the process ends
      return std::nullopt;
    }
    // Access denied: an ending instance's file, about to be deleted.
    const DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) {
      return std::nullopt;  // locks nothing: the engine cannot keep a profile there either
    }
    if (waited >= kLockWait) {
      if (error == ERROR_ACCESS_DENIED) return std::nullopt;
      return Error{"another instance is already running on the data folder " + Utf16ToUtf8(path->wstring())};
    }
    Sleep(kLookInterval);
  }
}

}  // namespace velmora::framework::win32
