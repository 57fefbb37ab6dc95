// The page a window shows in place of a main-frame document that could not
// be loaded, alike on every platform: the shell's own words on the look of
// its local page, shown at the failed address so that a reload (F5, the
// page's button, the window's own retries) loads that address again.
#pragma once

#include <string>

#include "framework/framework.h"

namespace velmora::framework {

// Why the main frame's document could not be loaded, as the user is told.
enum class LoadFailure { NoNetwork, NameNotFound, Refused, SecureConnection, TimedOut, Other };

// The whole page in the shell's words (escaped). A failed secure connection
// also says what commonly causes it and that there is no way past it.
std::string LoadFailurePage(const WindowTexts& texts, LoadFailure failure);

}  // namespace velmora::framework
