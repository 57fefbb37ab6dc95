// Script evaluation in a window's web view, without waiting for a result.
#include "state.h"

namespace velmora::framework {

Status EvaluateScript(WebViewWindow& window, std::string script) {
  if (window.web_view == nullptr) return Error{"the web view is gone"};
  // No callback: the result and any exception stay in the page.
  webkit_web_view_evaluate_javascript(window.web_view, script.data(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
  return std::nullopt;
}

}  // namespace velmora::framework
