// The words the window shows on its own, in the shell's language.
#pragma once

#include "framework/framework.h"

namespace velmora {

// Persian, right to left, the product name in both scripts.
const framework::WindowTexts& ShellWindowTexts();

}  // namespace velmora
