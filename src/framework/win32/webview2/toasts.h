// Windows' own toast notifications, shown under the app's identity: the
// AppUserModelID that the setup registers with the app's name and icon
// (HKCU\Software\Classes\AppUserModelId\<app id>). Windows.UI.Notifications
// through the WinRT ABI, loaded when first used.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/toast_content.h"

namespace velmora::webview2 {

enum class ToastEnd {
  Clicked,           // the user clicked it (or chose it in the notification centre)
  DismissedByUser,   // the user closed it
  Other,             // it timed out into the notification centre, or the program hid it
};

using ToastId = std::uint64_t;
// Called on a thread of the system's, never the window's.
using ToastEndCallback = std::function<void(ToastId, ToastEnd)>;

struct ToastSystem;

class Toasts {
 public:
  // Windows' toasts for `app_id`, or null where the system has none
  // (before Windows 10; Wine).
  static std::unique_ptr<Toasts> Open(const std::wstring& app_id, ToastEndCallback on_end);
  ~Toasts();
  Toasts(const Toasts&) = delete;
  Toasts& operator=(const Toasts&) = delete;

  // Whether the user lets the app show them (Windows' settings).
  bool Enabled() const;
  // Shows one; 0 when the system would not.
  ToastId Show(const framework::ToastContent& content);
  // Takes it off the screen and out of the notification centre.
  void Hide(ToastId id);
  // Done with it: its events are no longer wanted.
  void Forget(ToastId id);

 private:
  explicit Toasts(std::unique_ptr<ToastSystem> system);
  std::unique_ptr<ToastSystem> system_;
};

}  // namespace velmora::webview2
