#include "shell/routing.h"

#include <cstdio>

#include "shell/link_class.h"

namespace velmora {

namespace {

// Characters that the URL serializer may leave in an opaque path (as in
// mailto:"a b"@x.example) and that a system handler's command line could
// take for quoting or separators. Mail and telephone handlers decode
// percent-encoding, so the encoded link still works.
constexpr std::string_view kHandoffEncoded = " \"<>\\^`{|}";

void WriteToStandardError(std::string_view line) {
  // One write of the whole line. A windowed process often has no standard
  // error stream at all; the failure is then dropped.
  (void)std::fwrite(line.data(), 1, line.size(), stderr);
  (void)std::fflush(stderr);
}

void HandOver(const url::Url& url, const ExternalOpener& opener) {
  const std::string text = HandoffText(url);
  if (std::optional<framework::Error> error = opener(text)) {
    WriteToStandardError(OpenFailureLine(text, error->text));
  }
}

// The decision shared by both handlers; true lets the address into the web
// view. The flag is stored before the hand-over, so a failed hand-over still
// refreshes the page at the next focus gain.
bool Route(const url::Url& url, std::atomic<bool>& flag, const ExternalOpener& opener) {
  switch (ClassifyLink(url)) {
    case LinkClass::SignInPage:
      flag.store(true, std::memory_order_relaxed);
      HandOver(url, opener);
      return false;
    case LinkClass::SystemScheme:
      HandOver(url, opener);
      return false;
    case LinkClass::InApp:
      return true;
    case LinkClass::Refused:
      return false;
  }
  return false;
}

}  // namespace

std::string HandoffText(const url::Url& url) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  const std::string_view href = url.href();
  std::string text;
  text.reserve(href.size());
  for (char c : href) {
    if (kHandoffEncoded.find(c) == std::string_view::npos) {
      text += c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      text += '%';
      text += kHex[byte >> 4];
      text += kHex[byte & 0xF];
    }
  }
  return text;
}

std::string OpenFailureLine(std::string_view text, std::string_view error) {
  std::string line = "Could not open external URL ";
  line += text;
  line += ": ";
  line += error;
  line += '\n';
  return line;
}

framework::NavigationCallback NavigationHandler(SignInHandoffFlag flag, ExternalOpener opener) {
  return [flag = std::move(flag), opener = std::move(opener)](const url::Url& url) {
    return Route(url, *flag, opener);
  };
}

framework::NewWindowCallback NewWindowHandler(SignInHandoffFlag flag, ExternalOpener opener) {
  // The URL and the features are owned here and released on return; the
  // features are never read.
  return [flag = std::move(flag), opener = std::move(opener)](url::Url url, framework::WindowFeatures) {
    return Route(url, *flag, opener) ? framework::NewWindowAnswer::Allow : framework::NewWindowAnswer::Deny;
  };
}

}  // namespace velmora
