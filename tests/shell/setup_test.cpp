#include <gtest/gtest.h>

#include "fake_framework.h"
#include "shell/setup.h"

namespace velmora {
namespace {

struct SetupTest : testing::Test {
  framework::App app;
  SignInHandoffFlag flag = MakeSignInHandoffFlag();
  void SetUp() override {
    fake::opened_externally.clear();
    fake::open_external_answer.reset();
  }
};

TEST_F(SetupTest, OpensTheMainWindowOnTheStartPage) {
  framework::SetupStep step = SetupStep(flag);
  EXPECT_EQ(step(app), std::nullopt);
  ASSERT_EQ(app.windows.size(), 1u);
  const framework::WebViewWindowDescription& main = app.windows[0]->description;
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.start_url.href(), VELMORA_TEST_START_URL);
  EXPECT_EQ(main.start_url.scheme(), "https");
  EXPECT_EQ(main.start_url.pathname(), "/index.html");
  EXPECT_FALSE(main.start_url.has_query() || main.start_url.has_fragment());
  // The update feed: https, on the start page's host (Windows reads it).
  ASSERT_TRUE(main.update_feed);
  EXPECT_EQ(main.update_feed->href(), VELMORA_TEST_UPDATE_FEED_URL);
  EXPECT_EQ(main.update_feed->scheme(), "https");
  EXPECT_EQ(main.update_feed->hostname(), main.start_url.hostname());
  EXPECT_EQ(main.title, "\xD9\x88\xD9\x84\xD9\x85\xD9\x88\xD8\xB1\xD8\xA7 | Velmora");
  EXPECT_EQ(main.inner_size.width, 1360);
  EXPECT_EQ(main.inner_size.height, 900);
  EXPECT_EQ(main.min_inner_size.width, 840);
  EXPECT_EQ(main.min_inner_size.height, 600);
  EXPECT_TRUE(main.centered);
  EXPECT_EQ(main.profile_directory,
            std::filesystem::path("/home/user/.local/share/ir.corvane.velmora") / "webview-profile");
  // The test and the two routing handlers hold the flag; the step let go.
  EXPECT_EQ(flag.use_count(), 3);
}

TEST_F(SetupTest, HandlersHandOverThroughTheSystemOpener) {
  SetupStep(flag)(app);
  ASSERT_EQ(app.windows.size(), 1u);
  framework::WebViewWindow& window = *app.windows[0];
  EXPECT_FALSE(window.description.on_navigation(*url::Parse("https://accounts.google.com/")));
  EXPECT_TRUE(flag->load());
  EXPECT_EQ(window.description.on_new_window(*url::Parse("tel:+98"), {}), framework::NewWindowAnswer::Deny);
  EXPECT_EQ(fake::opened_externally, (std::vector<std::string>{"https://accounts.google.com/", "tel:+98"}));
  window.description.on_document_title(window, " Inbox ");
  EXPECT_EQ(window.title, "Inbox");
}

TEST_F(SetupTest, UnresolvableDataDirectoryFailsBeforeAnyWindow) {
  app.local_data_directory = framework::Error{"unknown path"};
  const framework::Status status = SetupStep(flag)(app);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->text, "unknown path");
  EXPECT_TRUE(app.windows.empty());
  EXPECT_EQ(flag.use_count(), 1);
}

TEST_F(SetupTest, BuildFailureReleasesTheHandlers) {
  app.build_answer = framework::Error{"could not create the web view"};
  const framework::Status status = SetupStep(flag)(app);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->text, "could not create the web view");
  EXPECT_TRUE(app.windows.empty());
  EXPECT_EQ(flag.use_count(), 1);
}

TEST_F(SetupTest, RunsOnlyOnce) {
  framework::SetupStep step = SetupStep(flag);
  EXPECT_EQ(step(app), std::nullopt);
  EXPECT_TRUE(step(app));
  EXPECT_EQ(app.windows.size(), 1u);
}

}  // namespace
}  // namespace velmora
