#include <gtest/gtest.h>

#include "shell/config.h"
#include "shell/assets.h"
#include "shell/context.h"
#include "shell/page_access.h"

namespace velmora {
namespace {

TEST(ShippedShellConfig, IdentityAndSettings) {
  const ShellConfig& config = ShippedShellConfig();
  EXPECT_EQ(config.display_name, "Velmora");
  EXPECT_EQ(config.version, "1.0.0");
  EXPECT_EQ(config.app_id, "ir.corvane.velmora");
  EXPECT_EQ(config.content_root, "../ui");
  EXPECT_EQ(config.icon_files, (std::vector<std::string_view>{"icons/32x32.png", "icons/128x128.png",
                                                              "icons/128x128@2x.png", "icons/icon.icns",
                                                              "icons/icon.ico"}));
  // No window from the configuration, no CSP, nothing exposed to pages.
  EXPECT_TRUE(config.startup_windows.empty());
  EXPECT_FALSE(config.content_security_policy || config.dev_content_security_policy);
  EXPECT_FALSE(config.custom_response_headers || config.dev_server_url || config.directory_overrides);
  EXPECT_FALSE(config.global_script_api || config.freeze_object_prototype || config.page_isolation);
  // The Evergreen runtime: the launch never sets the runtime folder variable.
  EXPECT_EQ(config.webview_runtime.mode, WebviewRuntimeMode::DownloadBootstrapper);
  EXPECT_TRUE(config.webview_runtime.silent);
}

TEST(ParseSemanticVersion, AcceptsOnlyStrictVersions) {
  struct Case {
    std::string_view text;
    bool parses;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"1.0.0", true},
           {"0.0.0", true},
           {"10.20.30", true},
           {"1.2.3-rc.1+build.5", true},
           {"1.0.0-alpha-1.0a", true},
           {"1.0.0+001", true},                   // leading zeros allowed in build metadata
           {"18446744073709551615.0.0", true},    // 2^64 - 1
           {"18446744073709551616.0.0", false},   // overflow
           {"", false},
           {"1", false},
           {"1.0", false},
           {"1.0.0.0", false},
           {"01.0.0", false},
           {"1.00.0", false},
           {"1.0.0-01", false},                   // numeric pre-release with a leading zero
           {"1.0.0-", false},
           {"1.0.0+", false},
           {"1.0.0-a..b", false},
           {"1.0.0-a_b", false},
           {"1.0.0+a+b", false},
           {"v1.0.0", false},
           {" 1.0.0", false},
           {"1.0.0 ", false},
           {"-1.0.0", false},
           {"1.-0.0", false},
       }) {
    EXPECT_EQ(ParseSemanticVersion(c.text).has_value(), c.parses) << '"' << c.text << '"';
  }
  const auto version = ParseSemanticVersion("1.2.3-rc.1+build.5");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->major, 1u);
  EXPECT_EQ(version->minor, 2u);
  EXPECT_EQ(version->patch, 3u);
  EXPECT_EQ(version->pre_release, "rc.1");
  EXPECT_EQ(version->build_metadata, "build.5");
}

TEST(MakeAppContext, ShippedConfigurationGivesThePackage) {
  auto made = MakeAppContext(ShippedShellConfig(), Icon{.width = 1, .height = 1, .rgba = {1, 2, 3, 4}});
  ASSERT_TRUE(std::holds_alternative<AppContext>(made)) << std::get<std::string>(made);
  const AppContext& context = std::get<AppContext>(made);
  EXPECT_EQ(context.config, &ShippedShellConfig());
  EXPECT_EQ(context.page_access, &ShippedPageAccessTable());
  EXPECT_EQ(context.assets, &ShippedAssetTable());
  ASSERT_TRUE(context.default_window_icon);
  EXPECT_EQ(context.default_window_icon->rgba.size(), 4u);
  const ShellPackage& package = context.package;
  EXPECT_EQ(package.display_name, "Velmora");
  EXPECT_EQ(package.package_version.major, 1u);
  EXPECT_EQ(package.package_version.minor, 0u);
  EXPECT_EQ(package.package_version.patch, 0u);
  EXPECT_EQ(package.package_version.pre_release, "");
  EXPECT_EQ(package.package_version.build_metadata, "");
  EXPECT_EQ(package.authors, "Corvane");
  EXPECT_EQ(package.description, "Velmora Windows desktop shell");
  EXPECT_EQ(package.package_name, "velmora-desktop");
}

TEST(MakeAppContext, VersionThatDoesNotParseAbortsWithAMessage) {
  ShellConfig config = ShippedShellConfig();
  config.version = "1.0";
  auto made = MakeAppContext(config, std::nullopt);
  ASSERT_TRUE(std::holds_alternative<std::string>(made));
  EXPECT_NE(std::get<std::string>(made).find("\"1.0\""), std::string::npos) << std::get<std::string>(made);

  config.version.reset();
  EXPECT_TRUE(std::holds_alternative<std::string>(MakeAppContext(config, std::nullopt)));
}

}  // namespace
}  // namespace velmora
