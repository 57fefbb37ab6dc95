#include "shell/context.h"

#include "shell/assets.h"
#include "shell/page_access.h"

namespace velmora {

std::variant<AppContext, std::string> MakeAppContext(const ShellConfig& config,
                                                     std::optional<Icon> default_window_icon) {
  if (!config.version) return std::string("the configuration names no application version");
  std::optional<SemanticVersion> version = ParseSemanticVersion(*config.version);
  if (!version) {
    return "the application version \"" + std::string(*config.version) +
           "\" is not a semantic version";
  }
  return AppContext{
      .config = &config,
      .package = {.display_name = config.display_name.value_or("velmora-desktop"),
                  .package_version = std::move(*version),
                  .authors = "Corvane",
                  .description = "Velmora Windows desktop shell",
                  .package_name = "velmora-desktop"},
      .page_access = &ShippedPageAccessTable(),
      .assets = &ShippedAssetTable(),
      .default_window_icon = std::move(default_window_icon),
  };
}

}  // namespace velmora
