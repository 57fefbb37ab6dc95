// "Another application" for the focus test: takes the foreground with a
// window of its own, then gives it back to the window it was given, as many
// rounds as asked. Usage: velmora-test-other-app <window handle> <rounds>
// Exit status 0, or 2 when it could not take the foreground, 3 when it could
// not give it back.
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cwchar>

namespace {

bool PumpUntilForeground(HWND wanted) {
  for (int waited = 0; waited < 5000; waited += 10) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    if (GetForegroundWindow() == wanted) return true;
    Sleep(10);
  }
  return false;
}

void Pump(int milliseconds) {
  for (int waited = 0; waited < milliseconds; waited += 10) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(10);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args == nullptr || count != 3) return 1;
  auto* main_window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::wcstoull(args[1], nullptr, 10)));
  const int rounds = static_cast<int>(std::wcstol(args[2], nullptr, 10));

  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.hInstance = instance;
  window_class.lpszClassName = L"VelmoraTestOtherApp";
  RegisterClassExW(&window_class);
  HWND own = CreateWindowExW(0, L"VelmoraTestOtherApp", L"Other application", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                             40, 40, 400, 300, nullptr, nullptr, instance, nullptr);
  for (int round = 0; round < rounds; ++round) {
    SetForegroundWindow(own);
    if (!PumpUntilForeground(own)) return 2;
    Pump(300);
    SetForegroundWindow(main_window);
    if (!PumpUntilForeground(main_window)) return 3;
    Pump(300);
  }
  DestroyWindow(own);
  return 0;
}
