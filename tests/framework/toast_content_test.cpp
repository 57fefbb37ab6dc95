#include "framework/toast_content.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::framework {
namespace {

TEST(ToastXml, TitleBodyLanguageAndSilence) {
  EXPECT_EQ(ToastXml({"پیام تازه", "از مریم", "fa-IR", TextDirection::Auto, false}),
            "<toast><visual lang=\"fa-IR\"><binding template=\"ToastGeneric\"><text>پیام تازه</text>"
            "<text>از مریم</text></binding></visual></toast>");
  EXPECT_EQ(ToastXml({"Reminder", "", "", TextDirection::Auto, true}),
            "<toast><visual><binding template=\"ToastGeneric\"><text>Reminder</text></binding></visual>"
            "<audio silent=\"true\"/></toast>");
}

// What the page writes is text, never markup, and nothing XML cannot carry
// reaches the system's parser (which would refuse the whole toast).
TEST(ToastXml, PageTextCannotBreakTheXml) {
  const struct {
    std::string text;
    std::string written;
  } cases[] = {
      {"a <b>tag</b> & \"more\"", "a &lt;b&gt;tag&lt;/b&gt; &amp; &quot;more&quot;"},
      {"</text></binding><binding>", "&lt;/text&gt;&lt;/binding&gt;&lt;binding&gt;"},
      {std::string("bell\x07 nul") + '\0' + "end", "bell nulend"},
      {"tab\tline\nfeed", "tab\tline\nfeed"},
      {"broken \xC3 \xFF\xFE \xED\xA0\x80 over\xC0\xAF", "broken \xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD "
                                                          "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD over"
                                                          "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToastXml({c.text, "", "", TextDirection::Auto, false}),
              "<toast><visual><binding template=\"ToastGeneric\"><text>" + c.written +
                  "</text></binding></visual></toast>")
        << c.text;
  }
  // A language that is not a tag is left out rather than written.
  EXPECT_EQ(ToastXml({"t", "", "fa\" onload=\"x", TextDirection::Auto, false}),
            "<toast><visual><binding template=\"ToastGeneric\"><text>t</text></binding></visual></toast>");
}

// The page's direction leads each text as a mark, since a toast has no
// direction of its own.
TEST(ToastXml, TheDirectionTheyGaveLeadsEachText) {
  EXPECT_EQ(ToastXml({"Velmora", "2 new", "", TextDirection::RightToLeft, false}),
            "<toast><visual><binding template=\"ToastGeneric\"><text>\u200FVelmora</text>"
            "<text>\u200F2 new</text></binding></visual></toast>");
  EXPECT_EQ(ToastXml({"سلام", "", "", TextDirection::LeftToRight, false}),
            "<toast><visual><binding template=\"ToastGeneric\"><text>\u200Eسلام</text></binding></visual></toast>");
}

}  // namespace
}  // namespace velmora::framework
