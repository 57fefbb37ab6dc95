// Why a main-frame document could not be loaded, and the shell's failure
// page (load_failure_page.h) shown as the engine's alternate content for the
// failed address. The address stays the failed one, so a reload (F5, the
// page's button, the window's own retries) loads that address again. The
// page gets nothing that an ordinary page of that address would not have.
#include <string>

#include "state.h"

namespace velmora::framework::gtk {

std::optional<LoadFailure> ClassifyLoadFailure(const GError* error) {
  if (error == nullptr) return std::nullopt;
  const bool offline = !g_network_monitor_get_network_available(g_network_monitor_get_default());
  if (error->domain == G_TLS_ERROR) return LoadFailure::SecureConnection;
  if (error->domain == G_RESOLVER_ERROR) return offline ? LoadFailure::NoNetwork : LoadFailure::NameNotFound;
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_CANCELLED:
        return std::nullopt;
      case G_IO_ERROR_CONNECTION_REFUSED:
      case G_IO_ERROR_CONNECTION_CLOSED:
        return LoadFailure::Refused;
      case G_IO_ERROR_TIMED_OUT:
        return LoadFailure::TimedOut;
      case G_IO_ERROR_NETWORK_UNREACHABLE:
      case G_IO_ERROR_HOST_UNREACHABLE:
      case G_IO_ERROR_NOT_CONNECTED:
        return LoadFailure::NoNetwork;
      default:
        return offline ? LoadFailure::NoNetwork : LoadFailure::Other;
    }
  }
  if (error->domain == WEBKIT_NETWORK_ERROR) {
    if (error->code == WEBKIT_NETWORK_ERROR_CANCELLED) return std::nullopt;
    return offline ? LoadFailure::NoNetwork : LoadFailure::Other;
  }
  // A navigation that policy stopped (a download, a refusal) or that the
  // user cancelled is no failure to show.
  if (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_DOWNLOAD_ERROR) return std::nullopt;
  return offline ? LoadFailure::NoNetwork : LoadFailure::Other;
}

void ShowLoadFailure(WebViewWindow& window, const char* failing_uri, LoadFailure failure) {
  const std::string page = LoadFailurePage(window.texts, failure);
  webkit_web_view_load_alternate_html(window.web_view, page.c_str(), failing_uri, failing_uri);
}

}  // namespace velmora::framework::gtk
