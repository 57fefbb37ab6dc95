// Windows' own toast notifications, shown under the app's identity: the
// AppUserModelID that the setup registers with the app's name, icon and
// activator (HKCU\Software\Classes\AppUserModelId\<app id>).
// Windows.UI.Notifications through the WinRT ABI, loaded when first used.
// Each toast carries a tag (its id) and this run's group, by which it is
// taken out of the notification centre.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/toast_content.h"

namespace velmora::webview2 {

enum class ToastEnd {
  Clicked,          // the user clicked it (or chose it in the notification centre)
  DismissedByUser,  // the user closed it
  TimedOut,         // it left the screen for the notification centre
  Hidden,           // the program took it away
  Failed,           // the system could not show it after all
};

// The user's choice in Windows' settings, as far as it can be read: an app
// that has never shown a toast cannot read it (the read fails), which is
// not the user turning them off.
enum class ToastSetting { Enabled, Off, Unknown };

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

  ToastSetting Setting() const;
  // Shows one; 0 when the system would not, or said it failed before Show
  // returned.
  ToastId Show(const framework::ToastContent& content);
  // Takes it off the screen and out of the notification centre (its tag
  // and group in the app's history).
  void Remove(ToastId id);
  // Done with it: its events are no longer wanted.
  void Forget(ToastId id);

 private:
  explicit Toasts(std::unique_ptr<ToastSystem> system);
  std::unique_ptr<ToastSystem> system_;
};

}  // namespace velmora::webview2
