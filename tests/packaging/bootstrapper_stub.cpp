// Stands in for Microsoft's WebView2 bootstrapper in the setup tests: served
// by the test's local HTTP server, downloaded and run by the setup. Writes
// the arguments it was given, one a line (UTF-8), to the file named by
// VELMORA_BOOTSTRAPPER_RECORD and ends with the exit code in
// VELMORA_BOOTSTRAPPER_EXIT (0 when unset), as the real one would on
// success or failure.
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>

namespace {

std::wstring Variable(const wchar_t* name) {
  wchar_t buffer[1024];
  const DWORD length = GetEnvironmentVariableW(name, buffer, 1024);
  return length > 0 && length < 1024 ? std::wstring(buffer, length) : std::wstring();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args == nullptr) return 90;
  std::string text;
  for (int i = 1; i < count; ++i) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, args[i], -1, nullptr, 0, nullptr, nullptr);
    std::string arg(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, args[i], -1, arg.data(), size, nullptr, nullptr);
    text += arg + "\n";
  }
  const std::wstring record = Variable(L"VELMORA_BOOTSTRAPPER_RECORD");
  if (record.empty()) return 91;
  HANDLE file = CreateFileW(record.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 92;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  const std::wstring exit_code = Variable(L"VELMORA_BOOTSTRAPPER_EXIT");
  return exit_code.empty() ? 0 : std::wcstol(exit_code.c_str(), nullptr, 10);
}
