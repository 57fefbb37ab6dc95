#include "shell/refresh.h"

#include <string>

namespace velmora {

// The indentation fits the script into the page's source view at the depth
// where it is evaluated; the engine ignores it.
constexpr std::string_view kRefreshScript =
    "\n"
    "                            (async () => {\n"
    "                              try {\n"
    "                                if (typeof window.secretaryRefreshStatus === \"function\") {\n"
    "                                  await window.secretaryRefreshStatus();\n"
    "                                }\n"
    "                              } catch (error) {\n"
    "                                console.warn(\"Google connection refresh failed:\", error);\n"
    "                              }\n"
    "                            })();\n"
    "                        ";
static_assert(kRefreshScript.size() == 506);

const std::string_view RefreshScript = kRefreshScript;

framework::WindowEventCallback WindowEventHandler(SignInHandoffFlag flag) {
  return [flag = std::move(flag)](framework::WebViewWindow& window, const framework::WindowEvent& event) {
    // Called for every event of every window, moves and resizes included:
    // the kind is tested before anything else is touched.
    if (event.kind != framework::WindowEventKind::Focused || !event.focused) return;
    // Taking the pending refresh is one exchange, so two focus gains never
    // both take it. The flag guards no other data: relaxed order suffices.
    if (!flag->exchange(false, std::memory_order_relaxed)) return;
    // The reporting window only leads to the application; the refresh always
    // goes to the main window. A lost window or a failed submission drops it.
    framework::WebViewWindow* main_window = framework::FindWebViewWindow(framework::AppOf(window), "main");
    if (main_window == nullptr) return;
    (void)framework::EvaluateScript(*main_window, std::string(kRefreshScript));
  };
}

}  // namespace velmora
