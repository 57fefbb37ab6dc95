#include <algorithm>

#include "framework/framework.h"

namespace velmora::framework {
namespace {

bool Lists(const std::vector<std::string>& names, std::string_view name) noexcept {
  return std::ranges::find(names, name) != names.end();
}

}  // namespace

bool HandsOver(const RoutingPolicy& policy, const url::Url& url) noexcept {
  const std::string_view scheme = url.scheme();
  if (Lists(policy.hand_over_schemes, scheme)) return true;
  if (!Lists(policy.window_schemes, scheme) || !url.has_host()) return false;
  std::string_view host = url.host();
  // "accounts.example." names the same DNS host as "accounts.example".
  if (host.size() > 1 && host.back() == '.') host.remove_suffix(1);
  return Lists(policy.hand_over_hosts, host);
}

bool ShowsInWindow(const RoutingPolicy& policy, const url::Url& url) noexcept {
  return Lists(policy.window_schemes, url.scheme()) && !HandsOver(policy, url);
}

}  // namespace velmora::framework
