// The engine's profile for one directory: storage, cache and cookies all
// under it, so that they persist from one launch to the next.
#include <glib/gstdio.h>
#include <unistd.h>

#include <cstdio>

#include "state.h"

namespace velmora::framework::gtk {
namespace {

// Whether a file can be made in the folder, which is made first if missing.
// Permission bits alone do not show it: a read-only mount, a full disk or a
// path through a file refuse the superuser too.
bool CanWriteIn(const std::filesystem::path& folder) {
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return false;
  std::string probe = (folder / ".write-check-XXXXXX").string();
  const int fd = g_mkstemp(probe.data());
  if (fd < 0) return false;
  const bool written = write(fd, "x", 1) == 1;
  close(fd);
  g_remove(probe.c_str());
  return written;
}

}  // namespace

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

void TellIfProfileNotKept(WebViewWindow& window, const std::filesystem::path& profile_directory) {
  if (CanWriteIn(profile_directory)) return;
  // The engine then keeps what it can in memory only, and says so only in
  // its own words on standard error: the user is told, once, in the shell's.
  const std::string line = FillText(window.texts.data_not_kept, "{folder}", profile_directory.string());
  std::fprintf(stderr, "%s\n", line.c_str());
  ShowNotice(window, line, std::nullopt, NoticeLasts::UntilClosed);
}

}  // namespace velmora::framework::gtk
