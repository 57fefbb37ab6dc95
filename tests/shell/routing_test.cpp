#include <gtest/gtest.h>

#include "shell/link_class.h"
#include "shell/routing.h"

namespace velmora {
namespace {

using framework::NewWindowAnswer;

url::Url Parsed(std::string_view text) {
  std::optional<url::Url> url = url::Parse(text);
  EXPECT_TRUE(url) << text;
  return url ? std::move(*url) : url::Url{};
}

// An ExternalOpener that records what it is given, and the flag's value at
// that moment, and answers as told.
struct RecordingOpener {
  SignInHandoffFlag flag = MakeSignInHandoffFlag();
  framework::Status answer;
  std::vector<std::string> texts;
  std::vector<bool> flag_at_call;

  ExternalOpener Opener() {
    return [this](std::string_view text) {
      texts.emplace_back(text);
      flag_at_call.push_back(flag->load());
      return answer;
    };
  }
};

struct RoutingCase {
  std::string_view input;
  bool navigates;                 // NavigationHandler's answer; NewWindowHandler's is Allow/Deny alike
  std::optional<std::string_view> handed;  // the text given to the opener
  bool sets_flag;
};

constexpr RoutingCase kRoutingCases[] = {
    {"https://accounts.google.com/o/oauth2/auth?scope=email", false,
     "https://accounts.google.com/o/oauth2/auth?scope=email", true},
    {"HTTPS://CONSENT.GOOGLE.COM:443/ml?x", false, "https://consent.google.com/ml?x", true},
    {"mailto:someone@example.com?subject=Hello%20there", false, "mailto:someone@example.com?subject=Hello%20there",
     false},
    {"tel:+98-21-1234", false, "tel:+98-21-1234", false},
    {"https://app.velmora.ir/settings", true, std::nullopt, false},
    // The trailing dot stays in the text handed over: the parsed URL serialized.
    {"https://accounts.google.com./signin", false, "https://accounts.google.com./signin", true},
    {"https://accounts.google.com../", true, std::nullopt, false},
    {"http://accounts.google.com/", false, std::nullopt, false},
    {"http://example.com/", false, std::nullopt, false},
    {"about:blank", false, std::nullopt, false},
    {"file:///etc/passwd", false, std::nullopt, false},
    {"javascript:alert(1)", false, std::nullopt, false},
};

TEST(Routing, BothHandlersDecideEveryClassAlike) {
  for (const RoutingCase& c : kRoutingCases) {
    for (bool new_window : {false, true}) {
      SCOPED_TRACE(std::string(c.input) + (new_window ? " (new window)" : " (navigation)"));
      RecordingOpener opener;
      testing::internal::CaptureStderr();
      bool navigates = false;
      if (new_window) {
        const NewWindowAnswer answer =
            NewWindowHandler(opener.flag, opener.Opener())(Parsed(c.input), framework::WindowFeatures{});
        navigates = answer == NewWindowAnswer::Allow;
      } else {
        navigates = NavigationHandler(opener.flag, opener.Opener())(Parsed(c.input));
      }
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
      EXPECT_EQ(navigates, c.navigates);
      EXPECT_EQ(opener.flag->load(), c.sets_flag);
      if (c.handed) {
        EXPECT_EQ(opener.texts, std::vector<std::string>{std::string(*c.handed)});
        // Stored before the hand-over.
        EXPECT_EQ(opener.flag_at_call, std::vector<bool>{c.sets_flag});
      } else {
        EXPECT_TRUE(opener.texts.empty());
      }
    }
  }
}

TEST(Routing, SystemSchemeLeavesAPendingFlagAlone) {
  RecordingOpener opener;
  opener.flag->store(true);
  const auto navigate = NavigationHandler(opener.flag, opener.Opener());
  EXPECT_FALSE(navigate(Parsed("mailto:a@b.example")));
  EXPECT_FALSE(navigate(Parsed("http://example.com/")));
  EXPECT_TRUE(opener.flag->load());
}

TEST(Routing, RepeatedSignInHandOversEachCallTheOpener) {
  RecordingOpener opener;
  const auto navigate = NavigationHandler(opener.flag, opener.Opener());
  const auto open_window = NewWindowHandler(opener.flag, opener.Opener());
  EXPECT_FALSE(navigate(Parsed("https://accounts.google.com/a")));
  EXPECT_EQ(open_window(Parsed("https://consent.google.com/b"), {}), NewWindowAnswer::Deny);
  EXPECT_EQ(opener.texts, (std::vector<std::string>{"https://accounts.google.com/a", "https://consent.google.com/b"}));
  EXPECT_TRUE(opener.flag->load());
}

TEST(Routing, FailedHandOverWritesOneLineAndKeepsTheDecision) {
  for (bool new_window : {false, true}) {
    RecordingOpener opener;
    opener.answer = framework::Error{"No application is associated (os error 1155)"};
    testing::internal::CaptureStderr();
    if (new_window) {
      EXPECT_EQ(NewWindowHandler(opener.flag, opener.Opener())(Parsed("https://ACCOUNTS.google.com/x y"), {}),
                NewWindowAnswer::Deny);
    } else {
      EXPECT_FALSE(NavigationHandler(opener.flag, opener.Opener())(Parsed("https://ACCOUNTS.google.com/x y")));
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Could not open external URL https://accounts.google.com/x%20y: "
              "No application is associated (os error 1155)\n");
    EXPECT_TRUE(opener.flag->load());  // the next focus gain still refreshes the page
  }

  RecordingOpener mail;
  mail.answer = framework::Error{"refused"};
  testing::internal::CaptureStderr();
  EXPECT_FALSE(NavigationHandler(mail.flag, mail.Opener())(Parsed("mailto:\"a b\"@x.example")));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not open external URL mailto:%22a%20b%22@x.example: refused\n");
  EXPECT_FALSE(mail.flag->load());
}

// The serializer leaves these characters in mailto: and tel: opaque paths
// (and some in queries and fragments); a handler's command line must never
// see them raw.
TEST(HandoffText, EncodesCharactersThatCouldBreakCommandLineQuoting) {
  struct Case {
    std::string_view input;
    std::string_view handed;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"mailto:\"a b\"@x.example", "mailto:%22a%20b%22@x.example"},
           {"mailto:a@x.example\" --profile \"C:\\evil", "mailto:a@x.example%22%20--profile%20%22C:%5Cevil"},
           {"tel:1 2<3>4\\5^6`7{8|9}0", "tel:1%202%3C3%3E4%5C5%5E6%607%7B8%7C9%7D0"},
           {"mailto:a@x.example?subject=|{^}`", "mailto:a@x.example?subject=%7C%7B%5E%7D%60"},
           {"https://accounts.google.com/?q=a|b#c{d}", "https://accounts.google.com/?q=a%7Cb#c%7Bd%7D"},
           {"mailto:%22already%20encoded%22@x.example", "mailto:%22already%20encoded%22@x.example"},
           {"mailto:\xC3\xBC@x.example", "mailto:%C3%BC@x.example"},
           {"https://accounts.google.com/", "https://accounts.google.com/"},
       }) {
    const url::Url url = Parsed(c.input);
    const std::string text = HandoffText(url);
    EXPECT_EQ(text, c.handed) << c.input << " (href " << url.href() << ")";
    for (char ch : text) EXPECT_TRUE(ch > 0x20 && ch < 0x7F) << c.input;
  }
}

TEST(OpenFailureLine, IsTheFixedTextWithOneLineFeed) {
  EXPECT_EQ(OpenFailureLine("tel:1", "The system cannot find the file specified. (os error 2)"),
            "Could not open external URL tel:1: The system cannot find the file specified. (os error 2)\n");
  EXPECT_EQ(OpenFailureLine("", ""), "Could not open external URL : \n");
}

}  // namespace
}  // namespace velmora
