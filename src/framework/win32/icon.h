// Application icons between Win32 icon handles and straight RGBA pixels.
#pragma once

#include <windows.h>

#include <optional>

#include "framework/context.h"

namespace velmora::framework::win32 {

// The icon group with this resource id in the module ("32512" for the
// application icon), at width x height, as straight RGBA; nothing when the
// module has none or it cannot be converted.
std::optional<Icon> LoadModuleIcon(HMODULE module, WORD group_id, int width, int height);

// The pixels of an icon handle, at its own size, as straight RGBA.
std::optional<Icon> IconPixels(HICON handle);

// Straight RGBA pixels as an icon handle the caller destroys; null on failure.
HICON CreateIconFromPixels(const Icon& icon);

}  // namespace velmora::framework::win32
