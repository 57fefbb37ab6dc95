// The app's toast activator: the COM class that Windows creates when the
// user clicks one of the app's toasts in the notification centre, named by
// CustomActivator under the app's AppUserModelId key and by the shortcuts'
// ToastActivatorCLSID (the setup writes both). With the program running it
// brings the window to the front; with it ended, Windows starts the program
// from the class's LocalServer32 (adding -Embedding, which the program does
// not read) and then calls it.
#pragma once

#include <windows.h>

namespace velmora::framework {
struct App;
}

namespace velmora::framework::win32 {

// Read by the setup's build too (cmake/package_identity.cmake): one line.
inline constexpr wchar_t kToastActivatorClsid[] = L"{F4BDF749-F258-497F-AA67-B29BFFB0EC5E}";

// Offers the activator to COM for as long as it lives (on the thread of the
// application's loop, in its apartment).
class ToastActivator {
 public:
  explicit ToastActivator(App& app);
  ~ToastActivator();
  ToastActivator(const ToastActivator&) = delete;
  ToastActivator& operator=(const ToastActivator&) = delete;

 private:
  DWORD cookie_ = 0;
};

// The window to the front, restored when minimised; where the system's
// foreground lock refuses, its taskbar button flashes instead.
void BringWindowToFront(HWND window);

}  // namespace velmora::framework::win32
