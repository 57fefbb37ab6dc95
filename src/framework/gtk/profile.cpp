// The engine's profile for one directory: storage, cache and cookies all
// under it, so that they persist from one launch to the next.
#include "state.h"

namespace velmora::framework::gtk {

WebKitWebContext* ProfileContext(App& app, const std::filesystem::path& profile_directory) {
  const std::string data = profile_directory.string();
  const std::string cache = (profile_directory / "cache").string();
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  // WebKit keeps cookies in memory unless told where to store them.
  const std::string cookies = (profile_directory / "cookies.sqlite").string();
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager),
                                               cookies.c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  g_object_unref(manager);
  RegisterLocalOrigin(app, context);
  return context;
}

}  // namespace velmora::framework::gtk
