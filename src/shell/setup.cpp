#include "shell/setup.h"

#include <utility>

#include "shell/link_class.h"
#include "shell/refresh.h"
#include "shell/routing.h"
#include "shell/texts.h"
#include "shell/title.h"

namespace velmora {

std::string_view StartUrl() noexcept { return VELMORA_START_URL; }
std::string_view UpdateFeedUrl() noexcept { return VELMORA_UPDATE_FEED_URL; }

framework::SetupStep SetupStep(SignInHandoffFlag flag) {
  return [flag = std::move(flag)](framework::App& app) mutable -> framework::Status {
    // The step's own share is released on every return, success or failure.
    const SignInHandoffFlag share = std::move(flag);
    if (!share) return framework::Error{"the setup step has already run"};

    framework::Result<std::filesystem::path> data_directory = framework::LocalDataDirectory(app);
    if (auto* error = std::get_if<framework::Error>(&data_directory)) return std::move(*error);
    const std::filesystem::path& data = std::get<std::filesystem::path>(data_directory);
    std::filesystem::path profile_directory = data / "webview-profile";
    std::filesystem::path state_file = data / "window-state";

    std::optional<url::Url> start_url = url::Parse(StartUrl());
    if (!start_url) return framework::Error{"invalid URL"};

    framework::WebViewWindowDescription description{
        .label = "main",
        .start_url = std::move(*start_url),
        .title = std::string(kMainWindowTitle),
        .inner_size = kMainWindowInnerSize,
        .min_inner_size = kMainWindowMinInnerSize,
        .centered = true,
        .profile_directory = std::move(profile_directory),
        .state_file = std::move(state_file),
        .routing = LinkRoutingPolicy(),
        .texts = ShellWindowTexts(),
        .on_navigation = NavigationHandler(share, framework::OpenExternal),
        .on_new_window = NewWindowHandler(share, framework::OpenExternal),
        .on_document_title = DocumentTitleHandler(),
        .update_feed = url::Parse(UpdateFeedUrl()),
    };
    // The framework owns the window from here on; other code finds it by its
    // label "main".
    return framework::BuildWebViewWindow(app, std::move(description));
  };
}

}  // namespace velmora
