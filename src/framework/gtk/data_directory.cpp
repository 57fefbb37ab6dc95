// The application's local data directory: the XDG data home joined with the
// application identifier; and its cache folder, the XDG cache home joined
// with it, for what can be made again (the compiled content filter).
#include <cstdlib>

#include "state.h"

namespace velmora::framework {
namespace {

std::optional<std::filesystem::path> AbsoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  std::filesystem::path path(value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

}  // namespace

Result<std::filesystem::path> LocalDataDirectory(App& app) {
  // The XDG Base Directory rules: a relative $XDG_DATA_HOME is ignored.
  std::optional<std::filesystem::path> data_home = AbsoluteFromEnvironment("XDG_DATA_HOME");
  if (!data_home) {
    if (std::optional<std::filesystem::path> home = AbsoluteFromEnvironment("HOME")) {
      data_home = *home / ".local" / "share";
    }
  }
  if (!data_home || app.context.config == nullptr || app.context.config->app_id.empty()) {
    return Error{"unknown path"};
  }
  return *data_home / app.context.config->app_id;
}

namespace gtk {

std::optional<std::filesystem::path> FilterStoreFolder(App& app) {
  // The XDG Base Directory rules, as for the data home.
  std::optional<std::filesystem::path> cache_home = AbsoluteFromEnvironment("XDG_CACHE_HOME");
  if (!cache_home) {
    if (std::optional<std::filesystem::path> home = AbsoluteFromEnvironment("HOME")) {
      cache_home = *home / ".cache";
    }
  }
  if (!cache_home || app.context.config == nullptr || app.context.config->app_id.empty()) return std::nullopt;
  return *cache_home / app.context.config->app_id / "content-filter";
}

}  // namespace gtk
}  // namespace velmora::framework
