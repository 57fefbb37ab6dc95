#include "shell/config.h"

#include <limits>

namespace velmora {

const ShellConfig& ShippedShellConfig() {
  static const ShellConfig config{
      .display_name = "Velmora",
      .version = "1.0.0",
      .app_id = "ir.corvane.velmora",
      .directory_overrides = std::nullopt,
      .executable_name = std::nullopt,
      .startup_windows = {},
      .content_security_policy = std::nullopt,
      .dev_content_security_policy = std::nullopt,
      .freeze_object_prototype = false,
      .page_isolation = std::nullopt,
      .global_script_api = false,
      .custom_response_headers = std::nullopt,
      .content_root = "../ui",
      .dev_server_url = std::nullopt,
      .icon_files = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                     "icons/icon.icns", "icons/icon.ico"},
      .webview_runtime = {.mode = WebviewRuntimeMode::DownloadBootstrapper,
                          .silent = true,
                          .fixed_version_folder = {}},
      .tray_icon = std::nullopt,
      .plugin_settings = {},
  };
  return config;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsIdentifierChar(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// A numeric identifier of Semantic Versioning 2.0.0: "0" or digits without
// a leading zero, within 64 bits.
std::optional<std::uint64_t> ParseNumber(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Dot-separated, non-empty identifiers of [0-9A-Za-z-]. Pre-release
// identifiers made only of digits must not have a leading zero.
bool IsIdentifierList(std::string_view text, bool numeric_without_leading_zero) {
  if (text.empty()) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    const std::string_view identifier = text.substr(start, dot - start);
    if (identifier.empty()) return false;
    bool all_digits = true;
    for (char c : identifier) {
      if (!IsIdentifierChar(c)) return false;
      all_digits = all_digits && IsDigit(c);
    }
    if (numeric_without_leading_zero && all_digits && identifier.size() > 1 && identifier[0] == '0') {
      return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

std::optional<SemanticVersion> ParseSemanticVersion(std::string_view text) {
  SemanticVersion version;
  const std::size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    version.build_metadata = text.substr(plus + 1);
    if (!IsIdentifierList(version.build_metadata, false)) return std::nullopt;
    text = text.substr(0, plus);
  }
  const std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    version.pre_release = text.substr(dash + 1);
    if (!IsIdentifierList(version.pre_release, true)) return std::nullopt;
    text = text.substr(0, dash);
  }
  const std::size_t first_dot = text.find('.');
  const std::size_t second_dot =
      first_dot == std::string_view::npos ? first_dot : text.find('.', first_dot + 1);
  if (second_dot == std::string_view::npos) return std::nullopt;
  const auto major = ParseNumber(text.substr(0, first_dot));
  const auto minor = ParseNumber(text.substr(first_dot + 1, second_dot - first_dot - 1));
  const auto patch = ParseNumber(text.substr(second_dot + 1));
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

}  // namespace velmora
