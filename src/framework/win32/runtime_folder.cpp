// Where the WebView2 engine finds its runtime. The shipped configuration uses
// the Evergreen runtime installed on the machine and leaves the variable as
// the user's environment has it; only a fixed-version runtime, shipped in a
// folder beside the program, is pointed at.
#include <windows.h>

#include <filesystem>
#include <string>

#include "framework/win32/app.h"
#include "framework/win32/text.h"

namespace velmora::framework::win32 {

void ApplyWebviewRuntime(const WebviewRuntime& runtime) {
  if (runtime.mode != WebviewRuntimeMode::FixedVersion) return;
  std::wstring program(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    if (length == 0) return;
    if (length < program.size()) {
      program.resize(length);
      break;
    }
    program.resize(program.size() * 2);
  }
  const std::filesystem::path folder =
      std::filesystem::path(program).parent_path() / Utf8ToUtf16(runtime.fixed_version_folder);
  SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", folder.c_str());
}

}  // namespace velmora::framework::win32
