// The WebView2 declarations the binding compiles against: the SDK's
// WebView2.h when the build names an unpacked Microsoft.Web.WebView2
// package (VELMORA_WEBVIEW2_SDK), otherwise the project's own declarations
// of the same documented interface (test builds against the stand-in engine).
#pragma once

#if defined(VELMORA_WEBVIEW2_SDK)
#include <WebView2.h>
#else
#include "framework/win32/webview2/webview2_interface.h"
#endif

#include "framework/win32/webview2/webview2_iids.h"
