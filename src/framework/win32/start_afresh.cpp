// The start that waited for a setup: its own image and loader are the files
// it loaded before the setup moved them aside, so it starts the program now
// installed at its path (the path it was started from: Windows keeps a
// renamed image's original name) and ends.
#include <windows.h>

#include <string>

#include "framework/win32/app.h"

namespace velmora::framework::win32 {

bool StartInstalledAfresh(HANDLE mutex) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return false;
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  std::wstring command_line = GetCommandLineW();
  STARTUPINFOW startup{};
  GetStartupInfoW(&startup);
  startup.cb = static_cast<DWORD>(sizeof startup);
  startup.lpReserved = nullptr;
  PROCESS_INFORMATION process{};
  // Suspended until this process has let the mutex go, so that the new one
  // takes it at once rather than waiting on this start.
  if (!CreateProcessW(path.c_str(), command_line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                      nullptr, &startup, &process)) {
    return false;
  }
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  // The user started this process: the new one may take the foreground.
  AllowSetForegroundWindow(process.dwProcessId);
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace velmora::framework::win32
