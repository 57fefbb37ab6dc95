// Small programs of the update tests, one source:
// - close-window.exe (VELMORA_CLOSE_WINDOW): closes the program's window as
//   the user's close button does (WM_CLOSE); exit status 1 when there is no
//   such window.
// - hold-file.exe (VELMORA_HOLD_FILE): creates the file named by
//   VELMORA_TEST_HELD_FILE and holds it open, shared with nobody, until it is
//   ended from outside (a Windows lock that Wine keeps, as Linux cannot).
// - the program of a newer release (VELMORA_NEW_VERSION, e.g. "1.0.1"):
//   installed by the update's setup; when started it writes its version to
//   the file named by VELMORA_TEST_STARTED_RECORD.
#include <windows.h>

namespace {

#ifdef VELMORA_CLOSE_WINDOW
int Run() {
  int closed = 0;
  for (HWND window = FindWindowW(L"VelmoraWebViewWindow", nullptr); window != nullptr;
       window = FindWindowExW(nullptr, window, L"VelmoraWebViewWindow", nullptr)) {
    if (PostMessageW(window, WM_CLOSE, 0, 0)) ++closed;
  }
  return closed > 0 ? 0 : 1;
}
#elif defined(VELMORA_HOLD_FILE)
int Run() {
  wchar_t path[1024];
  const DWORD length = GetEnvironmentVariableW(L"VELMORA_TEST_HELD_FILE", path, 1024);
  if (length == 0 || length >= 1024) return 2;
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  Sleep(INFINITE);
  return 0;
}
#else
int Run() {
  wchar_t path[1024];
  const DWORD length = GetEnvironmentVariableW(L"VELMORA_TEST_STARTED_RECORD", path, 1024);
  if (length == 0 || length >= 1024) return 2;
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  const char version[] = VELMORA_NEW_VERSION;
  DWORD written = 0;
  WriteFile(file, version, sizeof version - 1, &written, nullptr);
  CloseHandle(file);
  return 0;
}
#endif

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return Run(); }
