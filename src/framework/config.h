// The build-time application configuration and package description: the
// records the framework reads from the application context.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// How the WebView2 runtime is provided. Only FixedVersion acts at run time.
enum class WebviewRuntimeMode {
  Skip,
  DownloadBootstrapper,
  EmbedBootstrapper,
  OfflineInstaller,
  FixedVersion,
};

struct WebviewRuntime {
  WebviewRuntimeMode mode = WebviewRuntimeMode::DownloadBootstrapper;
  bool silent = true;                     // for the three installer modes
  std::string_view fixed_version_folder;  // for FixedVersion, relative to the executable
};

struct ShellConfig {
  std::optional<std::string_view> display_name;
  std::optional<std::string_view> version;
  std::string_view app_id;
  std::optional<std::vector<std::string_view>> directory_overrides;
  std::optional<std::string_view> executable_name;
  std::vector<std::string_view> startup_windows;  // window descriptions: none
  std::optional<std::string_view> content_security_policy;
  std::optional<std::string_view> dev_content_security_policy;
  bool freeze_object_prototype = false;
  std::optional<std::string_view> page_isolation;
  bool global_script_api = false;
  std::optional<std::map<std::string_view, std::string_view>> custom_response_headers;
  std::string_view content_root;
  std::optional<std::string_view> dev_server_url;
  std::vector<std::string_view> icon_files;
  WebviewRuntime webview_runtime;
  std::optional<std::string_view> tray_icon;
  std::map<std::string_view, std::string_view> plugin_settings;
};

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;     // "" when none
  std::string build_metadata;  // "" when none
};

struct ShellPackage {
  std::string_view display_name;
  SemanticVersion package_version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

}  // namespace velmora
