// The framework's local origin, velmora://localhost/, answered from the
// application's embedded asset table. Responses carry a content type and no
// other header.
#include <cstring>
#include <string>
#include <string_view>

#include "framework/assets.h"
#include "state.h"

namespace velmora::framework::gtk {
namespace {

const char* ContentType(std::string_view key) {
  constexpr std::pair<std::string_view, const char*> kTypes[] = {
      {".html", "text/html"}, {".css", "text/css"},     {".js", "text/javascript"},
      {".png", "image/png"},  {".svg", "image/svg+xml"}, {".ico", "image/x-icon"},
  };
  for (const auto& [suffix, type] : kTypes) {
    if (key.ends_with(suffix)) return type;
  }
  return "application/octet-stream";
}

void Finish(WebKitURISchemeRequest* request, GBytes* body, guint status, const char* reason,
            const char* type) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, status, reason);
  webkit_uri_scheme_response_set_content_type(response, type);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
}

void AnswerLocalRequest(WebKitURISchemeRequest* request, gpointer data) {
  const App& app = *static_cast<const App*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // The origin's root is its page.
  std::string key = (path == nullptr || *path == '\0' || std::strcmp(path, "/") == 0)
                        ? std::string("/index.html")
                        : std::string(path);
  std::optional<std::string> bytes;
  if (app.context.assets != nullptr) bytes = LookupAsset(*app.context.assets, key);
  if (!bytes) {
    Finish(request, g_bytes_new(nullptr, 0), 404, "Not Found", "text/plain");
    return;
  }
  Finish(request, g_bytes_new(bytes->data(), bytes->size()), 200, "OK", ContentType(key));
}

}  // namespace

void RegisterLocalOrigin(App& app, WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, kLocalScheme, AnswerLocalRequest, &app, nullptr);
}

}  // namespace velmora::framework::gtk
