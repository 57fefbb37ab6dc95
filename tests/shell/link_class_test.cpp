#include <gtest/gtest.h>

#include "shell/link_class.h"

namespace velmora {
namespace {

struct Case {
  std::string_view input;
  LinkClass expected;
};

// Addresses as a page could write them. Each is parsed first, as the
// handlers only ever see parsed URLs.
constexpr Case kCases[] = {
    // The two sign-in hosts, however they are written.
    {"https://accounts.google.com/", LinkClass::SignInPage},
    {"https://accounts.google.com/o/oauth2/v2/auth?client_id=x&redirect_uri=y#z", LinkClass::SignInPage},
    {"https://consent.google.com/ml?continue=https://app.velmora.ir/", LinkClass::SignInPage},
    {"HTTPS://ACCOUNTS.GOOGLE.COM/", LinkClass::SignInPage},
    {"https://Consent.Google.Com/", LinkClass::SignInPage},
    {"https://accounts.google.com:443/", LinkClass::SignInPage},
    {"https://accounts.google.com:8443/", LinkClass::SignInPage},
    {"https://user:secret@accounts.google.com/", LinkClass::SignInPage},
    {"https:accounts.google.com", LinkClass::SignInPage},
    {" https://accounts.google.com\t/ ", LinkClass::SignInPage},
    {"https://accounts%2Egoogle%2Ecom/", LinkClass::SignInPage},
    // Full-width letters and the ideographic full stop map to the ASCII host.
    {"https://\xEF\xBD\x81\xEF\xBD\x83\xEF\xBD\x83\xEF\xBD\x8F\xEF\xBD\x95\xEF\xBD\x8E\xEF\xBD\x94\xEF\xBD\x93"
     ".google.com/",
     LinkClass::SignInPage},
    {"https://consent\xE3\x80\x82google\xE3\x80\x82" "com/", LinkClass::SignInPage},
    // The one trailing dot that DNS allows names the same host.
    {"https://accounts.google.com./", LinkClass::SignInPage},
    {"https://consent.google.com.:443/ml", LinkClass::SignInPage},
    {"https://accounts.google.com%2E/", LinkClass::SignInPage},
    {"https://consent\xE3\x80\x82google\xE3\x80\x82" "com\xE3\x80\x82/", LinkClass::SignInPage},

    // Look-alikes, sub-domains and tricks: ordinary https pages.
    {"https://accounts.google.com../", LinkClass::InApp},
    {"https://accounts.google.com:pw@app.example/", LinkClass::InApp},
    {"https://www.accounts.google.com/", LinkClass::InApp},
    {"https://accounts.google.com.evil.example/", LinkClass::InApp},
    {"https://accounts.google.co/", LinkClass::InApp},
    {"https://accounts-google.com/", LinkClass::InApp},
    {"https://accounts.goog1e.com/", LinkClass::InApp},
    {"https://google.com/", LinkClass::InApp},
    {"https://myaccount.google.com/", LinkClass::InApp},
    {"https://accounts.google.com@evil.example/", LinkClass::InApp},
    {"https://evil.example\\@accounts.google.com/", LinkClass::InApp},
    {"https://evil.example/https://accounts.google.com/", LinkClass::InApp},
    {"https://evil.example/?next=accounts.google.com", LinkClass::InApp},
    {"https://\xD0\xB0" "ccounts.google.com/", LinkClass::InApp},  // Cyrillic a
    {"https://accounts.g\xCE\xBF" "ogle.com/", LinkClass::InApp},   // Greek omicron
    {"https://142.250.0.1/", LinkClass::InApp},
    {"https://0x8efa0001/", LinkClass::InApp},
    {"https://[2001:db8::1]/", LinkClass::InApp},
    {"https://[::ffff:142.250.0.1]:443/", LinkClass::InApp},
    {"https://app.velmora.ir/index.html", LinkClass::InApp},
    {"https://velmora.test:8443/index.html", LinkClass::InApp},

    // Handed to the system as they are.
    {"mailto:someone@example.com", LinkClass::SystemScheme},
    {"MAILTO:someone@example.com", LinkClass::SystemScheme},
    {"mailto:", LinkClass::SystemScheme},
    {"mailto:\"a b\"@x.example", LinkClass::SystemScheme},
    {"tel:+98-21-1234-5678", LinkClass::SystemScheme},
    {"tel:", LinkClass::SystemScheme},
    {"tel://accounts.google.com/", LinkClass::SystemScheme},

    // Everything else.
    {"http://accounts.google.com/", LinkClass::Refused},
    {"http://consent.google.com/", LinkClass::Refused},
    {"http://example.com/", LinkClass::Refused},
    {"http://velmora.localhost/index.html", LinkClass::Refused},
    {"file:///C:/Windows/System32/calc.exe", LinkClass::Refused},
    {"file://attacker.example/share/payload.exe", LinkClass::Refused},
    {"smb://attacker.example/share", LinkClass::Refused},
    {"nfs://attacker.example/export", LinkClass::Refused},
    {"ms-msdt:/id PCWDiagnostic /skip force /param \"x\"", LinkClass::Refused},
    {"search-ms:query=invoice&crumb=location:\\\\attacker.example\\share", LinkClass::Refused},
    {"ms-settings:", LinkClass::Refused},
    {"javascript:alert(1)", LinkClass::Refused},
    {"JaVaScRiPt:alert(1)", LinkClass::Refused},
    {"vbscript:msgbox(1)", LinkClass::Refused},
    {"data:text/html,<script>alert(1)</script>", LinkClass::Refused},
    {"blob:https://app.velmora.ir/0b8f3c1e-5a4e-4c1a-9d8e-1f2a3b4c5d6e", LinkClass::Refused},
    {"about:blank", LinkClass::Refused},
    {"intent://scan/#Intent;scheme=zxing;package=com.example;end", LinkClass::Refused},
    {"view-source:https://accounts.google.com/", LinkClass::Refused},
    {"sms:+98211234", LinkClass::Refused},
    {"callto:+98211234", LinkClass::Refused},
    {"mailtox:a@b.example", LinkClass::Refused},
    {"httpss://accounts.google.com/", LinkClass::Refused},
    {"wss://accounts.google.com/", LinkClass::Refused},
    {"ftp://accounts.google.com/", LinkClass::Refused},
};

TEST(ClassifyLink, SortsAddressesByClass) {
  for (const Case& c : kCases) {
    const std::optional<url::Url> url = url::Parse(c.input);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(LinkClassName(ClassifyLink(*url)), LinkClassName(c.expected)) << c.input << " -> " << url->href();
    EXPECT_EQ(IsGoogleSignInPage(*url), c.expected == LinkClass::SignInPage) << c.input;
  }
}

TEST(LinkClassName, NamesEveryClass) {
  EXPECT_EQ(LinkClassName(LinkClass::SignInPage), "SignInPage");
  EXPECT_EQ(LinkClassName(LinkClass::SystemScheme), "SystemScheme");
  EXPECT_EQ(LinkClassName(LinkClass::InApp), "InApp");
  EXPECT_EQ(LinkClassName(LinkClass::Refused), "Refused");
}

}  // namespace
}  // namespace velmora
