// The GTK backend's routing: one table of addresses through the shell's
// classification, the policy it hands the framework, and the main-frame
// filter generated from that policy, evaluated as WebKit evaluates content
// rules (each URL filter searched in the serialized address,
// case-insensitively, in order, a later "ignore-previous-rules" lifting the
// blocks before it): they agree on every row. And, in the engine, the last
// line behind them.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "shell/assets.h"
#include "shell/config.h"

#include "framework/gtk/state.h"
#include "shell/link_class.h"

namespace velmora::framework::gtk {
namespace {

struct Row {
  std::string_view input;
  LinkClass expected;
};

constexpr Row kRows[] = {
    {"https://accounts.google.com/o/oauth2/v2/auth?client_id=x", LinkClass::SignInPage},
    {"https://consent.google.com/ml?continue=https://app.velmora.ir/", LinkClass::SignInPage},
    // Case, ports, user info.
    {"HTTPS://ACCOUNTS.Google.COM/", LinkClass::SignInPage},
    {"https://accounts.google.com:443/", LinkClass::SignInPage},
    {"https://accounts.google.com:8443/signin", LinkClass::SignInPage},
    {"https://accounts.google.com:/x", LinkClass::SignInPage},
    {"https://user:secret@accounts.google.com/", LinkClass::SignInPage},
    {"https://a@b:c@accounts.google.com/", LinkClass::SignInPage},
    {"https://accounts.google.com:pw@app.example/", LinkClass::InApp},
    {"https://accounts.google.com:443@app.example/", LinkClass::InApp},
    {"https://accounts.google.com@app.example/", LinkClass::InApp},
    {"https://app.example\\@accounts.google.com/", LinkClass::InApp},
    {"https://accounts.google.com\\@app.example/", LinkClass::SignInPage},
    // Trailing dots: one names the same host.
    {"https://accounts.google.com./signin", LinkClass::SignInPage},
    {"https://consent.google.com.:443/ml", LinkClass::SignInPage},
    {"https://accounts.google.com%2E/", LinkClass::SignInPage},
    {"https://accounts.google.com../", LinkClass::InApp},
    // Percent-encoding and international forms of the host.
    {"https://accounts%2Egoogle%2Ecom/", LinkClass::SignInPage},
    {"https://%61ccounts.google.com/", LinkClass::SignInPage},
    {"https://\xEF\xBD\x81\xEF\xBD\x83\xEF\xBD\x83\xEF\xBD\x8F\xEF\xBD\x95\xEF\xBD\x8E\xEF\xBD\x94\xEF\xBD\x93"
     ".google.com/",
     LinkClass::SignInPage},
    {"https://consent\xE3\x80\x82google\xE3\x80\x82" "com\xE3\x80\x82/", LinkClass::SignInPage},
    {"https://\xD0\xB0" "ccounts.google.com/", LinkClass::InApp},  // Cyrillic a
    {"https://xn--accounts-q6a.google.com/", LinkClass::InApp},
    // Look-alikes and the host elsewhere in the address.
    {"https://www.accounts.google.com/", LinkClass::InApp},
    {"https://accounts.google.com.app.example/", LinkClass::InApp},
    {"https://accountsxgoogle.com/", LinkClass::InApp},
    {"https://accounts.google.co/", LinkClass::InApp},
    {"https://xaccounts.google.com/", LinkClass::InApp},
    {"https://app.example/accounts.google.com/", LinkClass::InApp},
    {"https://app.example/?next=https://accounts.google.com/", LinkClass::InApp},
    {"https://app.example/#https://accounts.google.com/", LinkClass::InApp},
    {"https://142.250.0.1/", LinkClass::InApp},
    {"https://[2001:db8::1]:443/", LinkClass::InApp},
    {"https://app.velmora.ir/index.html", LinkClass::InApp},
    // Other schemes.
    {"http://accounts.google.com/", LinkClass::Refused},
    {"HTTP://app.velmora.ir/", LinkClass::Refused},
    {"mailto:someone@example.com", LinkClass::SystemScheme},
    {"MAILTO:someone@example.com", LinkClass::SystemScheme},
    {"tel:+98-21-1234", LinkClass::SystemScheme},
    {"tel://accounts.google.com/", LinkClass::SystemScheme},
    {"sms:+98211234", LinkClass::Refused},
    {"data:text/html,https://x", LinkClass::Refused},
    {"blob:https://app.velmora.ir/0b8f3c1e", LinkClass::Refused},
    {"about:blank", LinkClass::Refused},
    {"javascript:location='https://app.example/'", LinkClass::Refused},
    {"file:///etc/passwd", LinkClass::Refused},
    {"wss://app.velmora.ir/", LinkClass::Refused},
    {"httpss://app.velmora.ir/", LinkClass::Refused},
    {"view-source:https://app.velmora.ir/", LinkClass::Refused},
};

// The generated rules as WebKit applies them to a top-frame document.
bool RulesBlock(const std::vector<ContentRule>& rules, std::string_view href) {
  bool blocked = false;
  for (const ContentRule& rule : rules) {
    const std::regex filter(rule.url_filter, std::regex::ECMAScript | std::regex::icase);
    if (std::regex_search(href.begin(), href.end(), filter)) blocked = rule.block;
  }
  return blocked;
}

TEST(RoutingTable, ClassificationPolicyAndMainFrameFilterAgree) {
  const RoutingPolicy policy = LinkRoutingPolicy();
  const std::vector<ContentRule> rules = MainFrameRules(policy);
  for (const Row& row : kRows) {
    const std::optional<url::Url> url = url::Parse(row.input);
    ASSERT_TRUE(url) << row.input;
    SCOPED_TRACE(std::string(row.input) + " -> " + std::string(url->href()));
    const LinkClass link_class = ClassifyLink(*url);
    EXPECT_EQ(LinkClassName(link_class), LinkClassName(row.expected));
    const bool handed_over = link_class == LinkClass::SignInPage || link_class == LinkClass::SystemScheme;
    EXPECT_EQ(HandsOver(policy, *url), handed_over);
    EXPECT_EQ(ShowsInWindow(policy, *url), link_class == LinkClass::InApp);
    EXPECT_EQ(MainFrameFilterHoldsBack(policy, *url), link_class != LinkClass::InApp);
    EXPECT_EQ(RulesBlock(rules, url->href()), link_class != LinkClass::InApp);
  }
}

TEST(RoutingTable, TheLocalOriginIsLeftToItsResponse) {
  const RoutingPolicy policy = LinkRoutingPolicy();
  const std::optional<url::Url> url = url::Parse("velmora://localhost/index.html");
  ASSERT_TRUE(url);
  EXPECT_EQ(ClassifyLink(*url), LinkClass::Refused);
  EXPECT_FALSE(RulesBlock(MainFrameRules(policy), url->href()));
  EXPECT_FALSE(MainFrameFilterHoldsBack(policy, *url));
}

TEST(RoutingTable, RulesAreWrittenAsWebKitReadsThem) {
  const RoutingPolicy policy{.window_schemes = {"https"}, .hand_over_hosts = {"sign.example"},
                             .hand_over_schemes = {"mailto"}};
  EXPECT_EQ(ContentRulesJson(MainFrameRules(policy)),
            R"([{"trigger":{"url-filter":".*","load-context":["top-frame"],"resource-type":["document"]},)"
            R"("action":{"type":"block"}},)"
            R"({"trigger":{"url-filter":"^https:","load-context":["top-frame"],"resource-type":["document"]},)"
            R"("action":{"type":"ignore-previous-rules"}},)"
            R"({"trigger":{"url-filter":"^velmora:","load-context":["top-frame"],"resource-type":["document"]},)"
            R"("action":{"type":"ignore-previous-rules"}},)"
            R"({"trigger":{"url-filter":"^https://([^/@]*@)?sign\\.example\\.?(:[0-9]+)?/",)"
            R"("load-context":["top-frame"],"resource-type":["document"]},"action":{"type":"block"}},)"
            R"({"trigger":{"url-filter":"^mailto:","load-context":["top-frame"],"resource-type":["document"]},)"
            R"("action":{"type":"block"}}])");
}

// The gate on a window record of its own: no engine needed.
TEST(HandOverGate, OnePermitAtStartAndOnePerInputUsedOnlyByHandOvers) {
  WebViewWindow window;
  window.routing = LinkRoutingPolicy();
  std::vector<std::string> asked;
  window.on_navigation = [&asked](const url::Url& url) {
    asked.emplace_back(url.href());
    return ClassifyLink(url) == LinkClass::InApp;
  };
  window.on_new_window = [&asked](url::Url url, WindowFeatures) {
    asked.emplace_back(url.href());
    return NewWindowAnswer::Deny;
  };
  const url::Url sign_in = *url::Parse("https://accounts.google.com./signin");
  const url::Url tel = *url::Parse("tel:+98211234");
  const url::Url page = *url::Parse("https://app.velmora.ir/next");
  const url::Url refused = *url::Parse("http://app.velmora.ir/");

  EXPECT_FALSE(AskNavigation(window, sign_in, NoGesture()));  // the permit of the start
  EXPECT_FALSE(AskNavigation(window, sign_in, NoGesture()));  // held back: the callback is not asked
  EXPECT_FALSE(AskNewWindow(window, tel, NoGesture()));
  EXPECT_TRUE(AskNavigation(window, page, NoGesture()));      // no hand-over: no permit needed
  EXPECT_FALSE(AskNavigation(window, refused, NoGesture()));
  NoteUserInput(window);
  NoteUserInput(window);                         // inputs do not add up
  EXPECT_FALSE(AskNewWindow(window, tel, NoGesture()));
  EXPECT_FALSE(AskNavigation(window, sign_in, NoGesture()));
  EXPECT_EQ(asked, (std::vector<std::string>{"https://accounts.google.com./signin", "https://app.velmora.ir/next",
                                             "http://app.velmora.ir/", "tel:+98211234"}));
  // A document on its way in is never handed over, permit or not.
  NoteUserInput(window);
  asked.clear();
  EXPECT_FALSE(MayShow(window, sign_in));
  EXPECT_TRUE(MayShow(window, page));
  EXPECT_EQ(asked, std::vector<std::string>{"https://app.velmora.ir/next"});
  EXPECT_TRUE(window.hand_over_permit);
}

// An activation that the engine reports without an input event, while
// assistive technology runs: once per activation, never within its lifetime
// after a hand-over, an allowed window or the window's own script. `ago`
// moves the gate's last stamp back in time.
TEST(HandOverGate, AnEngineActivationHandsOverOncePerActivation) {
  WebViewWindow window;
  window.routing = LinkRoutingPolicy();
  window.hand_over_permit = false;  // the start's permit is gone
  window.assistive_technology = [] { return true; };
  int asked = 0;
  window.on_navigation = [&asked](const url::Url&) { return ++asked > 0; };
  window.on_new_window = [&asked](url::Url, WindowFeatures) {
    ++asked;
    return NewWindowAnswer::Allow;
  };
  const url::Url sign_in = *url::Parse("https://accounts.google.com/signin");
  const url::Url tel = *url::Parse("tel:+98211234");
  const url::Url page = *url::Parse("https://app.velmora.ir/next");
  const auto now = [] { return EngineGesture{.kind = EngineGesture::Yes, .seen = g_get_monotonic_time()}; };
  const auto ago = [&window](std::int64_t seconds) { *window.last_spent -= seconds * G_USEC_PER_SEC; };

  EXPECT_FALSE(AskNavigation(window, tel, NoGesture()));
  EXPECT_TRUE(AskNavigation(window, sign_in, now()));   // nothing before it
  EXPECT_FALSE(AskNavigation(window, tel, now()));      // the same activation, or one right after
  EXPECT_FALSE(AskNewWindow(window, tel, now()));
  ago(7);
  EXPECT_FALSE(AskNavigation(window, tel, now()));      // still within the engine's lifetime
  ago(2);
  EXPECT_TRUE(AskNavigation(window, tel, now()));       // 9 s on: a new activation
  EXPECT_EQ(asked, 2);

  // A redirect's activation is its original action's: a hand-over since that
  // was seen counts against it however long ago.
  ago(9);
  EXPECT_FALSE(AskNavigation(window, sign_in, {.kind = EngineGesture::Yes, .seen = *window.last_spent - 1}));
  // A window whose request took the activation hands over without another.
  EXPECT_TRUE(AskNewWindow(window, tel, {.kind = EngineGesture::Taken, .seen = 0}));
  EXPECT_EQ(asked, 3);

  // The window's own script runs with the engine's gesture forced.
  ago(9);
  NoteScriptStarted(window);
  ago(9);
  EXPECT_FALSE(AskNavigation(window, tel, now()));      // while it runs
  NoteScriptFinished(window);
  EXPECT_FALSE(AskNavigation(window, tel, now()));      // right after
  ago(9);
  EXPECT_TRUE(AskNavigation(window, tel, now()));

  // The permit goes first and stamps too; an address that is not handed over
  // takes nothing.
  ago(9);
  NoteUserInput(window);
  EXPECT_TRUE(AskNavigation(window, sign_in, now()));
  EXPECT_FALSE(window.hand_over_permit);
  EXPECT_FALSE(AskNavigation(window, tel, now()));
  ago(9);
  const std::int64_t before = *window.last_spent;
  EXPECT_TRUE(AskNavigation(window, page, now()));
  EXPECT_EQ(*window.last_spent, before);
  EXPECT_TRUE(TakeEngineActivation(window, now()));
  EXPECT_FALSE(TakeEngineActivation(window, NoGesture()));
  EXPECT_EQ(asked, 6);

  // Without assistive technology the engine's word counts for nothing.
  ago(9);
  window.assistive_technology = [] { return false; };
  EXPECT_FALSE(AskNavigation(window, tel, now()));
  EXPECT_FALSE(TakeEngineActivation(window, now()));
  EXPECT_EQ(asked, 6);
}

// An input event opens a new window only within the engine's activation span
// (the context menu's request keeps its own deadline), and inside the quiet
// time of the window's scripts only an input made inside it.
TEST(HandOverGate, AWindowNeedsARecentInput) {
  WebViewWindow window;
  const auto input_ago = [&window](std::int64_t seconds) { window.input_at -= seconds * G_USEC_PER_SEC; };
  NoteUserInput(window);
  EXPECT_TRUE(InputMayOpenWindow(window, false));
  input_ago(6);
  EXPECT_FALSE(InputMayOpenWindow(window, false));
  EXPECT_TRUE(InputMayOpenWindow(window, true));

  NoteUserInput(window);
  input_ago(1);
  NoteScriptStarted(window);  // an input before the script
  EXPECT_FALSE(InputMayOpenWindow(window, false));
  EXPECT_FALSE(InputMayOpenWindow(window, true));
  NoteScriptFinished(window);
  EXPECT_FALSE(InputMayOpenWindow(window, false));
  NoteUserInput(window);      // one inside its quiet time
  EXPECT_TRUE(InputMayOpenWindow(window, false));
  *window.script_ended_at -= 9 * G_USEC_PER_SEC;
  input_ago(4);               // its quiet time is over, the input still recent
  EXPECT_TRUE(InputMayOpenWindow(window, false));
}

// --- In the engine: these need a display. ----------------------------------

// A document that the callback lets in at its response but not once it has
// committed: with no page before it, the window empties itself, asking
// nothing more, and hands nothing over.
TEST(LastLineInEngine, ACommittedDocumentThatMayNotStayIsLeftForAnEmptyPage) {
  std::vector<std::string> asked;
  App* running = nullptr;
  AppBuilder builder = DefaultAppBuilder();
  builder.setup = [&](App& app) -> Status {
    running = &app;
    WebViewWindowDescription description{
        .label = "main",
        .start_url = *url::Parse("velmora://localhost/index.html"),
        .title = "last line",
        .inner_size = {400, 300},
        .min_inner_size = {100, 100},
        .profile_directory = std::filesystem::path(testing::TempDir()) / "last-line-profile",
        .state_file = {},
        .routing = {},
        .texts = {},
        .on_navigation = [&asked](const url::Url& url) {
          asked.emplace_back(url.href());
          return asked.size() == 1;
        },
        .on_new_window = {},
        .on_document_title = {},
        .update_feed = {}};
    return BuildWebViewWindow(app, std::move(description));
  };
  // Ends the run once the main frame shows the empty page, or after 30 s.
  std::string shown;
  const gint64 deadline = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
  struct Watch {
    App** app;
    std::string* shown;
    gint64 deadline;
  } watch{&running, &shown, deadline};
  g_timeout_add(100, [](gpointer data) -> gboolean {
    auto& state = *static_cast<Watch*>(data);
    WebViewWindow* window = *state.app ? FindWebViewWindow(**state.app, "main") : nullptr;
    if (window != nullptr && !webkit_web_view_is_loading(window->web_view)) {
      const char* uri = webkit_web_view_get_uri(window->web_view);
      *state.shown = uri ? uri : "";
    }
    if (*state.shown == "about:blank" || g_get_monotonic_time() > state.deadline) {
      gtk_main_quit();
      return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
  }, &watch);
  RunEnd end = BuildAndRun(std::move(builder),
                           AppContext{.config = &ShippedShellConfig(), .package = {}, .page_access = nullptr,
                                      .assets = &ShippedAssetTable(), .default_window_icon = std::nullopt});
  ASSERT_TRUE(std::holds_alternative<Closed>(end));
  EXPECT_EQ(shown, "about:blank");
  // Asked at the response (yes) and at the commit (no); the empty page is the window's own.
  EXPECT_EQ(asked, (std::vector<std::string>{"velmora://localhost/index.html", "velmora://localhost/index.html"}));
}

}  // namespace
}  // namespace velmora::framework::gtk
