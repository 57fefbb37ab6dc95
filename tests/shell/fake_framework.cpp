#include "fake_framework.h"

#include <algorithm>

namespace velmora::fake {

framework::WebViewWindow& AddWindow(framework::App& app, std::string label) {
  auto window = std::make_unique<framework::WebViewWindow>();
  window->app = &app;
  window->description.label = std::move(label);
  return *app.windows.emplace_back(std::move(window));
}

}  // namespace velmora::fake

namespace velmora::framework {

Result<std::filesystem::path> LocalDataDirectory(App& app) { return app.local_data_directory; }

Status BuildWebViewWindow(App& app, WebViewWindowDescription description) {
  if (app.build_answer) return app.build_answer;
  auto window = std::make_unique<WebViewWindow>();
  window->app = &app;
  window->title = description.title;
  window->description = std::move(description);
  app.windows.push_back(std::move(window));
  return std::nullopt;
}

WebViewWindow* FindWebViewWindow(App& app, std::string_view label) {
  const auto found = std::ranges::find_if(
      app.windows, [label](const std::unique_ptr<WebViewWindow>& window) { return window->description.label == label; });
  return found == app.windows.end() ? nullptr : found->get();
}

App& AppOf(WebViewWindow& window) { return *window.app; }

Status SetTitle(WebViewWindow& window, std::string title) {
  if (window.set_title_answer) return window.set_title_answer;
  window.title = std::move(title);
  return std::nullopt;
}

Status EvaluateScript(WebViewWindow& window, std::string script) {
  window.scripts.push_back(std::move(script));
  return window.evaluate_answer;
}

Status OpenExternal(std::string_view text) {
  fake::opened_externally.emplace_back(text);
  return fake::open_external_answer;
}

}  // namespace velmora::framework
