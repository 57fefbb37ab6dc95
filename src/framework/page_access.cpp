#include "framework/page_access.h"

#include <algorithm>
#include <array>

namespace velmora {

namespace {

// The operations that the framework's page channel could carry, by group.
// Sorted, so a lookup is a binary search. None of them is granted; the list
// only tells a refused request from one for an operation nobody provides.
constexpr std::array<std::string_view, 30> kFrameworkOperations = {
    "app|name",
    "app|version",
    "event|emit",
    "event|emit_to",
    "event|listen",
    "event|unlisten",
    "image|from_bytes",
    "image|size",
    "menu|new",
    "menu|popup",
    "opener|open_path",
    "opener|open_url",
    "path|resolve_directory",
    "resources|close",
    "tray|new",
    "webview|create_webview_window",
    "webview|set_webview_size",
    "webview|webview_close",
    "window|close",
    "window|create",
    "window|hide",
    "window|maximize",
    "window|minimize",
    "window|set_focus",
    "window|set_fullscreen",
    "window|set_position",
    "window|set_size",
    "window|set_title",
    "window|show",
    "window|title",
};
static_assert(std::ranges::is_sorted(kFrameworkOperations));

// A label pattern is a label, or "*" for every label.
bool LabelMatches(const std::vector<std::string>& patterns, std::string_view label) {
  return std::ranges::any_of(patterns, [label](const std::string& pattern) {
    return pattern == "*" || pattern == label;
  });
}

// The framework serves its local content under a ".localhost" host (RFC 6761
// keeps that name on the machine), so such an origin is the local one.
bool IsLocalOrigin(std::string_view origin) {
  const std::size_t authority = origin.find("://");
  if (authority == std::string_view::npos) return false;
  std::string_view host = origin.substr(authority + 3);
  host = host.substr(0, host.find(':'));
  constexpr std::string_view kLocal = "localhost";
  return host == kLocal || host.ends_with(".localhost");
}

bool Covers(const PageAccessGrantEntry& entry, const PageRequest& request) {
  if (!LabelMatches(entry.window_labels, request.window_label)) return false;
  if (!LabelMatches(entry.webview_labels, request.webview_label)) return false;
  if (IsLocalOrigin(request.origin)) return entry.local_origin;
  return std::ranges::find(entry.remote_urls, request.origin) != entry.remote_urls.end();
}

bool Lists(const std::map<std::string, std::vector<PageAccessGrantEntry>, std::less<>>& grants,
           const PageRequest& request) {
  const auto found = grants.find(request.operation);
  return found != grants.end() &&
         std::ranges::any_of(found->second,
                             [&request](const PageAccessGrantEntry& entry) { return Covers(entry, request); });
}

}  // namespace

bool IsFrameworkOperation(std::string_view operation) {
  return std::ranges::binary_search(kFrameworkOperations, operation);
}

PageAccessVerdict CheckPageRequest(const PageAccessTable& table, const PageRequest& request) {
  if (!IsFrameworkOperation(request.operation)) return PageAccessVerdict::NotFound;
  if (Lists(table.denied, request)) return PageAccessVerdict::Refused;
  return Lists(table.allowed, request) ? PageAccessVerdict::Granted : PageAccessVerdict::Refused;
}

}  // namespace velmora
