// The WebView2 interface, from Microsoft's SDK: the binding and the stand-in
// engine of the Wine tests compile against the same declarations and IIDs.
#pragma once

#include <windows.h>

#include <WebView2.h>
