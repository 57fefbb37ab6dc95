// The page the window shows in place of a main-frame document that could not
// be loaded: the shell's own words on the look of its local page, shown as
// the engine's alternate content for the failed address. The address stays
// the failed one, so a reload (F5, the page's button, the window's own
// retries) loads that address again. The page's button only reloads; the
// page gets nothing that an ordinary page of that address would not have.
#include <string>

#include "state.h"

namespace velmora::framework::gtk {
namespace {

std::string EscapeHtml(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

const std::string& FailureText(const WindowTexts& texts, LoadFailure failure) {
  switch (failure) {
    case LoadFailure::NoNetwork: return texts.load_failed_no_network;
    case LoadFailure::NameNotFound: return texts.load_failed_name_not_found;
    case LoadFailure::Refused: return texts.load_failed_refused;
    case LoadFailure::SecureConnection: return texts.load_failed_secure_connection;
    case LoadFailure::TimedOut: return texts.load_failed_timed_out;
    case LoadFailure::Other: break;
  }
  return texts.load_failed_other;
}

constexpr const char* kStyle = R"(
:root { color-scheme: dark; font-family: "Segoe UI", sans-serif; background: #080808; color: #f3f4f6; }
body { min-height: 100vh; margin: 0; display: grid; place-items: center; text-align: center; }
main { max-width: 34rem; padding: 2rem; }
h1 { margin: 0; font-size: 2.5rem; }
.latin { margin: 0.25rem 0 1.5rem; color: #9ca3af; letter-spacing: 0.05em; }
p { color: #9ca3af; line-height: 2; margin: 0.5rem 0; }
p.failure { color: #f3f4f6; font-size: 1.25rem; }
button { margin-top: 1.5rem; padding: 0.5rem 1.75rem; font: inherit; color: #f3f4f6;
         background: #1f2937; border: 1px solid #374151; border-radius: 0.5rem; cursor: pointer; }
button:hover, button:focus-visible { background: #374151; }
)";

}  // namespace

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

std::string LoadFailurePage(const WindowTexts& texts, LoadFailure failure) {
  std::string page = "<!doctype html>\n<html lang=\"" + EscapeHtml(texts.language) + "\" dir=\"" +
                     EscapeHtml(texts.direction) + "\">\n<head>\n<meta charset=\"utf-8\">\n" +
                     "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  page += "<title>" + EscapeHtml(texts.product_name) + " | " + EscapeHtml(texts.product_name_latin) +
          "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n<main>\n";
  page += "<h1>" + EscapeHtml(texts.product_name) + "</h1>\n";
  page += "<div class=\"latin\" lang=\"en\" dir=\"ltr\">" + EscapeHtml(texts.product_name_latin) + "</div>\n";
  page += "<p class=\"failure\">" + EscapeHtml(FailureText(texts, failure)) + "</p>\n";
  page += "<p>" + EscapeHtml(texts.load_failed_retrying) + "</p>\n";
  page += "<button type=\"button\" onclick=\"location.reload()\">" + EscapeHtml(texts.load_failed_retry) +
          "</button>\n</main>\n</body>\n</html>\n";
  return page;
}

void ShowLoadFailure(WebViewWindow& window, const char* failing_uri, LoadFailure failure) {
  const std::string page = LoadFailurePage(window.texts, failure);
  webkit_web_view_load_alternate_html(window.web_view, page.c_str(), failing_uri, failing_uri);
}

}  // namespace velmora::framework::gtk
