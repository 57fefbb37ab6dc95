// A test stand-in for the engine seam, for testing the window layer where
// WebView2 cannot run: a plain child window in place of the web view, which
// reports its focus like the engine does and records evaluated scripts.
#pragma once

#include <string>
#include <vector>

#include "framework/win32/engine.h"

namespace velmora::framework::win32 {

// When set, CreateEngine fails with the error text "engine unavailable".
extern bool g_fail_engine_creation;

HWND EngineWindow(const Engine& engine);
const std::vector<std::string>& EvaluatedScripts(const Engine& engine);
// As the binding does when the engine fails for good after its start.
void ReportEngineFailure(Engine& engine, std::string error);

}  // namespace velmora::framework::win32
