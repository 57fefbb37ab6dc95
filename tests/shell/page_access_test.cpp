#include <gtest/gtest.h>

#include "shell/page_access.h"

namespace velmora {
namespace {

TEST(PageAccess, ShippedTableGrantsNothing) {
  const PageAccessTable& table = ShippedPageAccessTable();
  EXPECT_TRUE(table.allowed.empty() && table.denied.empty());
  EXPECT_TRUE(table.operation_scopes.empty() && table.global_scopes.empty());
  EXPECT_FALSE(table.covers_shell_operations);
}

TEST(PageAccess, EveryKnownOperationIsRefusedForEveryOrigin) {
  for (std::string_view origin : {"https://app.velmora.ir", "http://velmora.localhost", "velmora://localhost",
                                  "https://accounts.google.com", "null", ""}) {
    for (std::string_view operation : {"app|version", "window|set_title", "path|resolve_directory",
                                       "webview|create_webview_window", "opener|open_url"}) {
      ASSERT_TRUE(IsFrameworkOperation(operation)) << operation;
      EXPECT_EQ(CheckPageRequest(ShippedPageAccessTable(), {"main", "main", origin, operation}),
                PageAccessVerdict::Refused)
          << origin << ' ' << operation;
    }
  }
}

TEST(PageAccess, UnknownOperationIsNotFound) {
  for (std::string_view operation : {"", "app|", "|version", "app|Version", "app|version ", "shell|refresh",
                                     "secretaryRefreshStatus"}) {
    EXPECT_EQ(CheckPageRequest(ShippedPageAccessTable(), {"main", "main", "https://app.velmora.ir", operation}),
              PageAccessVerdict::NotFound)
        << '"' << operation << '"';
  }
}

// The lookup reads the table it is given: a grant, when there is one, is
// narrowed by labels and origin, and a denial wins.
TEST(PageAccess, GrantIsMatchedByLabelAndOrigin) {
  PageAccessTable table;
  table.allowed["app|version"].push_back(
      {.window_labels = {"main"}, .webview_labels = {"*"}, .local_origin = true, .remote_urls = {"https://a.example"}});
  auto check = [&](std::string_view window, std::string_view origin) {
    return CheckPageRequest(table, {window, "main", origin, "app|version"});
  };
  EXPECT_EQ(check("main", "https://a.example"), PageAccessVerdict::Granted);
  EXPECT_EQ(check("main", "http://velmora.localhost"), PageAccessVerdict::Granted);
  EXPECT_EQ(check("main", "https://b.example"), PageAccessVerdict::Refused);
  EXPECT_EQ(check("other", "https://a.example"), PageAccessVerdict::Refused);
  EXPECT_EQ(CheckPageRequest(table, {"main", "main", "https://a.example", "app|name"}), PageAccessVerdict::Refused);

  table.denied["app|version"].push_back({.window_labels = {"*"}, .webview_labels = {"*"}, .remote_urls = {"https://a.example"}});
  EXPECT_EQ(check("main", "https://a.example"), PageAccessVerdict::Refused);
}

}  // namespace
}  // namespace velmora
