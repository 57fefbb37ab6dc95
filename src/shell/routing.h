// The navigation and new-window decisions of the main web view.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "framework/framework.h"
#include "shell/sign_in_flag.h"
#include "url/url.h"

namespace velmora {

// Hands a text to the system's default handler. framework::OpenExternal in
// the shell; a recording function in tests.
using ExternalOpener = std::function<framework::Status(std::string_view)>;

// The text handed to the system: the URL serialized again, with the
// characters that could break a handler's command-line quoting
// (space " < > \ ^ ` { | }) percent-encoded.
std::string HandoffText(const url::Url& url);

// "Could not open external URL {text}: {error}\n"
std::string OpenFailureLine(std::string_view text, std::string_view error);

framework::NavigationCallback NavigationHandler(SignInHandoffFlag flag, ExternalOpener opener);
framework::NewWindowCallback NewWindowHandler(SignInHandoffFlag flag, ExternalOpener opener);

}  // namespace velmora
