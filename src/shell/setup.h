// The setup step: opens the main window.
#pragma once

#include "framework/framework.h"
#include "shell/sign_in_flag.h"

namespace velmora {

inline constexpr std::string_view kMainWindowTitle = "ولمورا | Velmora";
inline constexpr framework::LogicalSize kMainWindowInnerSize{1360, 900};
inline constexpr framework::LogicalSize kMainWindowMinInnerSize{840, 600};

// The start URL of the service (a build setting).
std::string_view StartUrl() noexcept;

framework::SetupStep SetupStep(SignInHandoffFlag flag);

}  // namespace velmora
