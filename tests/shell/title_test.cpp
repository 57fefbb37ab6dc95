#include <gtest/gtest.h>

#include "fake_framework.h"
#include "shell/setup.h"
#include "shell/title.h"

namespace velmora {
namespace {

TEST(TrimWhiteSpace, RemovesWhiteSpaceCodePointsAtBothEnds) {
  struct Case {
    std::string_view text;
    std::string_view trimmed;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"Velmora", "Velmora"},
           {"  Velmora  ", "Velmora"},
           {"\t\r\n Inbox \n\t", "Inbox"},
           {"\v\f\xC2\x85Inbox\xC2\x85", "Inbox"},                         // VT, FF, U+0085
           {"\xC2\xA0Inbox\xC2\xA0", "Inbox"},                             // U+00A0
           {"\xE3\x80\x80\xD9\x88\xD9\x84\xE3\x80\x80", "\xD9\x88\xD9\x84"},  // U+3000 around Persian
           {"\xE2\x80\xA8Inbox\xE2\x80\xA9", "Inbox"},                     // U+2028, U+2029
           {"\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x8A" "a" "\xE2\x80\xAF\xE2\x81\x9F", "a"},  // U+1680 U+2000 U+200A, U+202F U+205F
           {"Inbox \t\xC2\xA0(3)", "Inbox \t\xC2\xA0(3)"},                 // inner white space kept
           {"", ""},
           {" \t\r\n\xC2\xA0\xE3\x80\x80\xE2\x80\xA8", ""},
           // Not White_Space: zero width space U+200B, BOM U+FEFF, NUL.
           {"\xE2\x80\x8B" "a" "\xEF\xBB\xBF", "\xE2\x80\x8B" "a" "\xEF\xBB\xBF"},
           {std::string_view("\0a\0", 3), std::string_view("\0a\0", 3)},
           // A lone continuation byte or truncated sequence is left alone.
           {"\xA0" "a" "\xE3\x80", "\xA0" "a" "\xE3\x80"},
       }) {
    EXPECT_EQ(TrimWhiteSpace(c.text), c.trimmed) << testing::PrintToString(std::string(c.text));
  }
}

TEST(DocumentTitleHandler, SetsTrimmedTitleAndIgnoresBlankOnes) {
  framework::App app;
  framework::WebViewWindow& window = fake::AddWindow(app, "main");
  window.title = std::string(kMainWindowTitle);
  const framework::DocumentTitleCallback handler = DocumentTitleHandler();

  handler(window, "");
  handler(window, " \t\r\n\xC2\xA0\xE3\x80\x80");
  EXPECT_EQ(window.title, kMainWindowTitle);

  handler(window, "  Inbox  (3)\n");
  EXPECT_EQ(window.title, "Inbox  (3)");
  handler(window, "\xE2\x80\xA8");
  EXPECT_EQ(window.title, "Inbox  (3)");
  handler(window, "\tSettings");
  EXPECT_EQ(window.title, "Settings");

  // A window that refuses the title (closing) is left as it is, quietly.
  window.set_title_answer = framework::Error{"window is closing"};
  handler(window, "Later");
  EXPECT_EQ(window.title, "Settings");
}

}  // namespace
}  // namespace velmora
