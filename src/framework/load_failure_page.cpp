// The failure page's text and look; the backends show it in place of the
// failed document (load_failure_page.h).
#include "framework/load_failure_page.h"

#include <string_view>

namespace velmora::framework {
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

std::string LoadFailurePage(const WindowTexts& texts, LoadFailure failure) {
  std::string page = "<!doctype html>\n<html lang=\"" + EscapeHtml(texts.language) + "\" dir=\"" +
                     EscapeHtml(texts.direction) + "\">\n<head>\n<meta charset=\"utf-8\">\n" +
                     "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  page += "<title>" + EscapeHtml(texts.product_name) + " | " + EscapeHtml(texts.product_name_latin) +
          "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n<main>\n";
  page += "<h1>" + EscapeHtml(texts.product_name) + "</h1>\n";
  page += "<div class=\"latin\" lang=\"en\" dir=\"ltr\">" + EscapeHtml(texts.product_name_latin) + "</div>\n";
  page += "<p class=\"failure\">" + EscapeHtml(FailureText(texts, failure)) + "</p>\n";
  if (failure == LoadFailure::SecureConnection) {
    page += "<p>" + EscapeHtml(texts.load_failed_secure_connection_causes) + "</p>\n";
  }
  page += "<p>" + EscapeHtml(texts.load_failed_retrying) + "</p>\n";
  page += "<button type=\"button\" onclick=\"location.reload()\">" + EscapeHtml(texts.load_failed_retry) +
          "</button>\n</main>\n</body>\n</html>\n";
  return page;
}

}  // namespace velmora::framework
