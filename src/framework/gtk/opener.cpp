// Hands an address to the desktop's default handler for its scheme (GIO:
// the x-scheme-handler/<scheme> association), without a shell.
#include <gio/gio.h>

#include <string>

#include "framework/framework.h"

namespace velmora::framework {

Status OpenExternal(std::string_view text) {
  const std::string uri(text);
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return std::nullopt;
  Error failure{error != nullptr ? error->message : "no application is registered for this address"};
  g_clear_error(&error);
  return failure;
}

}  // namespace velmora::framework
