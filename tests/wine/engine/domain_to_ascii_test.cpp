// The Windows domain-to-ASCII path (icu.dll where Windows has it, otherwise
// IdnToAscii, as under Wine) through the URL parser: the cases on which the
// system's converters must agree with the URL Standard. The conformance
// suite itself runs on Linux.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace {

struct Case {
  std::string_view input;
  std::optional<std::string_view> href;  // nothing: the parser fails
};

TEST(DomainToAscii, AgreesWithTheStandardOnEverydayDomains) {
  const Case cases[] = {
      {"https://bücher.example/", "https://xn--bcher-kva.example/"},
      {"https://BÜCHER.Example/", "https://xn--bcher-kva.example/"},
      {"https://ＡＢＣ.example/", "https://abc.example/"},
      {"https://例え.テスト/", "https://xn--r8jz45g.xn--zckzah/"},
      {"https://a\u3002b\uFF0Ec\uFF61example/", "https://a.b.c.example/"},
      {"https://💩.la/", "https://xn--ls8h.la/"},
      {"https://عربي.example/", "https://xn--ngbrx4e.example/"},
      {"https://ü./", "https://xn--tda./"},
      {"https://ü..example/", "https://xn--tda..example/"},
      {"https://-ü-.com/", "https://xn-----xka.com/"},
      {"https://ولمورا.ir/index.html", "https://xn--mgbt0denc.ir/index.html"},
      {"https://\u200D.example/", std::nullopt},
      {"https://ü\uFFFD.com/", std::nullopt},
  };
  for (const Case& test : cases) {
    const std::optional<velmora::url::Url> url = velmora::url::Parse(test.input);
    if (test.href) {
      ASSERT_TRUE(url.has_value()) << test.input;
      EXPECT_EQ(url->href(), *test.href) << test.input;
    } else {
      EXPECT_FALSE(url.has_value()) << test.input << " -> " << url->href();
    }
  }
}

}  // namespace
