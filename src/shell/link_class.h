// Sorting an address into where it goes: the window, the system, or nowhere.
#pragma once

#include <string_view>

#include "framework/framework.h"
#include "url/url.h"

namespace velmora {

enum class LinkClass { SignInPage, SystemScheme, InApp, Refused };

inline constexpr std::string_view GoogleAccountsHost = "accounts.google.com";
inline constexpr std::string_view GoogleConsentHost = "consent.google.com";

bool IsGoogleSignInPage(const url::Url& url) noexcept;
LinkClass ClassifyLink(const url::Url& url) noexcept;
std::string_view LinkClassName(LinkClass link_class) noexcept;  // "SignInPage", ...

// The classes above as the framework needs to know them.
framework::RoutingPolicy LinkRoutingPolicy();

}  // namespace velmora
