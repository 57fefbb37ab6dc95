// The window that owns the system's prompts (an "open with" picker, an
// error box) while an address is handed over.
#pragma once

#include <windows.h>

namespace velmora::framework::win32 {

// While one lives on this thread, OpenExternal passes `owner` to the system,
// so its prompts open over the window the address came from, not behind it.
class OpenerOwner {
 public:
  explicit OpenerOwner(HWND owner) noexcept;
  ~OpenerOwner();
  OpenerOwner(const OpenerOwner&) = delete;
  OpenerOwner& operator=(const OpenerOwner&) = delete;

 private:
  HWND previous_;
};

}  // namespace velmora::framework::win32
