// The framework's local origin, velmora://localhost/, answered from the
// application's embedded asset table. Responses carry a content type and no
// other header.
#include <string>

#include "framework/assets.h"
#include "framework/local_origin.h"
#include "state.h"

namespace velmora::framework::gtk {
namespace {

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
  const std::string key = LocalAssetKey(path != nullptr ? path : "");
  std::optional<std::string> bytes;
  if (app.context.assets != nullptr) bytes = LookupAsset(*app.context.assets, key);
  if (!bytes) {
    Finish(request, g_bytes_new(nullptr, 0), 404, "Not Found", "text/plain");
    return;
  }
  const std::string type(LocalContentType(key));
  Finish(request, g_bytes_new(bytes->data(), bytes->size()), 200, "OK", type.c_str());
}

}  // namespace

void RegisterLocalOrigin(App& app, WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, kLocalScheme, AnswerLocalRequest, &app, nullptr);
}

}  // namespace velmora::framework::gtk
