#include "shell/link_class.h"

namespace velmora {

// Every comparison below is std::string_view equality, which tests the
// length first and only then the bytes. The views point into the URL's own
// serialization: nothing is copied or allocated.

bool IsGoogleSignInPage(const url::Url& url) noexcept {
  if (url.scheme() != "https") return false;
  if (!url.has_host()) return false;
  // Exact match over the whole host, but for the one trailing dot that
  // names the same DNS host ("accounts.google.com." loads Google's sign-in
  // all the same): a sub-domain or a look-alike is an ordinary https host.
  std::string_view host = url.host();
  if (host.size() > 1 && host.back() == '.') host.remove_suffix(1);
  return host == GoogleConsentHost || host == GoogleAccountsHost;
}

LinkClass ClassifyLink(const url::Url& url) noexcept {
  if (IsGoogleSignInPage(url)) return LinkClass::SignInPage;
  const std::string_view scheme = url.scheme();
  if (scheme == "tel" || scheme == "mailto") return LinkClass::SystemScheme;
  if (scheme == "https") return LinkClass::InApp;
  return LinkClass::Refused;
}

std::string_view LinkClassName(LinkClass link_class) noexcept {
  switch (link_class) {
    case LinkClass::SignInPage:
      return "SignInPage";
    case LinkClass::SystemScheme:
      return "SystemScheme";
    case LinkClass::InApp:
      return "InApp";
    case LinkClass::Refused:
      return "Refused";
  }
  return "Refused";
}

framework::RoutingPolicy LinkRoutingPolicy() {
  return {
      .window_schemes = {"https"},
      .hand_over_hosts = {std::string(GoogleAccountsHost), std::string(GoogleConsentHost)},
      .hand_over_schemes = {"mailto", "tel"},
  };
}

}  // namespace velmora
