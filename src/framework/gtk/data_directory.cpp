// The application's local data directory: the XDG data home joined with the
// application identifier.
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

}  // namespace velmora::framework
