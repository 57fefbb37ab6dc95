// Asking the page to refresh its Google connection when the user comes back.
#pragma once

#include <string_view>

#include "framework/framework.h"
#include "shell/sign_in_flag.h"

namespace velmora {

// 506 bytes of ASCII; calls window.secretaryRefreshStatus() when defined.
extern const std::string_view RefreshScript;

framework::WindowEventCallback WindowEventHandler(SignInHandoffFlag flag);

}  // namespace velmora
