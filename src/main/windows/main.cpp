// The Windows process entry: a GUI-subsystem program without a console.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "main/launch.h"

namespace {

// Lines on standard error reach whoever started the program only when it
// redirected the stream; the C runtime then holds it as descriptor 2. Write
// line feeds as they are (no carriage return). With no stream at all the
// runtime drops what is written, without an error of its own.
void PrepareStandardError() {
  HANDLE stream = GetStdHandle(STD_ERROR_HANDLE);
  if (stream == nullptr || stream == INVALID_HANDLE_VALUE || GetFileType(stream) == FILE_TYPE_UNKNOWN) return;
  _setmode(_fileno(stderr), _O_BINARY);
}

// Draws sharp at every display scale: the window sizes itself in physical
// pixels from its display's DPI and follows moves between displays, where
// an unaware program would be stretched as a bitmap. Per-monitor v2 where
// the system has it (Windows 10 1703 and later), else per-monitor (8.1),
// else system-wide awareness (Vista). Looked up at run time, so the program
// still starts on systems that lack the newer calls; a call that fails (the
// awareness was set already, by the system or a compatibility setting)
// changes nothing and is no error.
void DeclareDpiAwareness() {
  if (HMODULE user32 = GetModuleHandleW(L"user32.dll")) {
    using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
    if (auto set_context = reinterpret_cast<SetContext>(
            reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")))) {
      // Access denied: an awareness is set already. Anything else: this
      // system knows no v2 yet.
      if (set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) || GetLastError() == ERROR_ACCESS_DENIED) return;
    }
  }
  if (HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    using SetAwareness = HRESULT(WINAPI*)(int);
    constexpr int kPerMonitorAware = 2;  // PROCESS_PER_MONITOR_DPI_AWARE
    if (auto set_awareness = reinterpret_cast<SetAwareness>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness")))) {
      if (set_awareness(kPerMonitorAware) != E_INVALIDARG) return;
    }
  }
  SetProcessDPIAware();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  DeclareDpiAwareness();
  PrepareStandardError();
  return velmora::Launch();
}
