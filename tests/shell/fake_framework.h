// A test double of the framework: windows are records, scripts and titles are
// remembered, and every answer can be set. It lets the core's handlers and
// setup step run without a browser engine.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/framework.h"

namespace velmora::framework {

struct WebViewWindow {
  App* app = nullptr;
  WebViewWindowDescription description;  // as BuildWebViewWindow received it
  std::string title;
  std::vector<std::string> scripts;  // every EvaluateScript submission
  Status set_title_answer;           // what SetTitle reports
  Status evaluate_answer;            // what EvaluateScript reports
};

struct App {
  Result<std::filesystem::path> local_data_directory = std::filesystem::path("/home/user/.local/share/ir.corvane.velmora");
  Status build_answer;  // what BuildWebViewWindow reports
  std::vector<std::unique_ptr<WebViewWindow>> windows;
};

}  // namespace velmora::framework

namespace velmora::fake {

// Adds a window as if the framework had built one with this label.
framework::WebViewWindow& AddWindow(framework::App& app, std::string label);

// framework::OpenExternal's record and its answer.
inline std::vector<std::string> opened_externally;
inline framework::Status open_external_answer;

}  // namespace velmora::fake
