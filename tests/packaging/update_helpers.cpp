// Small programs of the update tests, one source:
// - close-window.exe (VELMORA_CLOSE_WINDOW): closes the program's window as
//   the user's close button does (WM_CLOSE); exit status 1 when there is no
//   such window.
// - hold-file.exe (VELMORA_HOLD_FILE): creates the file named by
//   VELMORA_TEST_HELD_FILE and holds it open, shared with nobody, until it is
//   ended from outside (a Windows lock that Wine keeps, as Linux cannot).
//   With VELMORA_TEST_HELD_AS_IMAGE set it opens the existing file as
//   Windows' loader holds a program or DLL it has loaded: shared for reading
//   and renaming only, so the file can be moved aside but neither written,
//   replaced nor deleted (Wine itself lets a loaded image be replaced).
//   Once it holds the file it creates the file named by
//   VELMORA_TEST_HELD_READY, if that is set.
// - mutex-handles.exe (VELMORA_MUTEX_HANDLES): the exit status is how many
//   handles the program's instance mutex (Local\<VELMORA_TEST_MUTEX_APP_ID>)
//   has besides this program's own, 0 when there is none: the setup's and
//   those of the starts that wait for it. With VELMORA_TEST_MUTEX_HOLD set it
//   instead owns that mutex, as the setup does while it installs, until it
//   is ended from outside.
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
  const bool as_image = GetEnvironmentVariableW(L"VELMORA_TEST_HELD_AS_IMAGE", nullptr, 0) > 0;
  HANDLE file = as_image ? CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                         : CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  // Says that the file is held, where asked to.
  wchar_t ready[1024];
  const DWORD ready_length = GetEnvironmentVariableW(L"VELMORA_TEST_HELD_READY", ready, 1024);
  if (ready_length > 0 && ready_length < 1024)
    CloseHandle(CreateFileW(ready, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  Sleep(INFINITE);
  return 0;
}
#elif defined(VELMORA_MUTEX_HANDLES)
// NtQueryObject's ObjectBasicInformation (winternl.h declares only part of it).
struct ObjectBasicInformation {
  ULONG attributes;
  ACCESS_MASK granted_access;
  ULONG handle_count;
  ULONG pointer_count;
  ULONG reserved[10];
};
using NtQueryObjectFunction = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);

int Run() {
  wchar_t id[256];
  const DWORD length = GetEnvironmentVariableW(L"VELMORA_TEST_MUTEX_APP_ID", id, 256);
  if (length == 0 || length >= 256) return 0;
  wchar_t name[300] = L"Local\\";
  lstrcatW(name, id);
  if (GetEnvironmentVariableW(L"VELMORA_TEST_MUTEX_HOLD", nullptr, 0) > 0) {
    if (CreateMutexW(nullptr, TRUE, name) == nullptr || GetLastError() == ERROR_ALREADY_EXISTS) return 1;
    Sleep(INFINITE);
  }
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, name);
  if (mutex == nullptr) return 0;
  auto query = reinterpret_cast<NtQueryObjectFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
  ObjectBasicInformation information{};
  if (query == nullptr) return 0;
  if (query(mutex, 0, &information, static_cast<ULONG>(sizeof information), nullptr) != 0) return 0;
  return static_cast<int>(information.handle_count) - 1;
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
