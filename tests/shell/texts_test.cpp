#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "fake_framework.h"
#include "shell/setup.h"
#include "shell/texts.h"

namespace velmora {
namespace {

using framework::WindowTexts;

// Every field of the record; a field added to it and not here fails the
// size check below.
constexpr std::pair<std::string WindowTexts::*, const char*> kFields[] = {
    {&WindowTexts::language, "language"},
    {&WindowTexts::direction, "direction"},
    {&WindowTexts::digits, "digits"},
    {&WindowTexts::product_name, "product_name"},
    {&WindowTexts::product_name_latin, "product_name_latin"},
    {&WindowTexts::open_folder, "open_folder"},
    {&WindowTexts::download_saved, "download_saved"},
    {&WindowTexts::download_failed, "download_failed"},
    {&WindowTexts::download_held_back, "download_held_back"},
    {&WindowTexts::page_crashed, "page_crashed"},
    {&WindowTexts::load_failed_no_network, "load_failed_no_network"},
    {&WindowTexts::load_failed_name_not_found, "load_failed_name_not_found"},
    {&WindowTexts::load_failed_refused, "load_failed_refused"},
    {&WindowTexts::load_failed_secure_connection, "load_failed_secure_connection"},
    {&WindowTexts::load_failed_timed_out, "load_failed_timed_out"},
    {&WindowTexts::load_failed_other, "load_failed_other"},
    {&WindowTexts::load_failed_retrying, "load_failed_retrying"},
    {&WindowTexts::load_failed_retry, "load_failed_retry"},
    {&WindowTexts::find_placeholder, "find_placeholder"},
    {&WindowTexts::find_previous, "find_previous"},
    {&WindowTexts::find_next, "find_next"},
    {&WindowTexts::find_matches, "find_matches"},
    {&WindowTexts::find_no_matches, "find_no_matches"},
    {&WindowTexts::find_close, "find_close"},
};
static_assert(sizeof(WindowTexts) == std::size(kFields) * sizeof(std::string),
              "a field of WindowTexts is missing from kFields");

TEST(ShellWindowTexts, EveryTextIsThere) {
  const WindowTexts& texts = ShellWindowTexts();
  for (const auto& [field, name] : kFields) EXPECT_FALSE((texts.*field).empty()) << name;
  EXPECT_EQ(texts.language, "fa");
  EXPECT_EQ(texts.direction, "rtl");
  EXPECT_EQ(texts.product_name_latin, "Velmora");
  // Ten digits of two UTF-8 bytes each (U+06F0 to U+06F9).
  EXPECT_EQ(texts.digits, "\xDB\xB0\xDB\xB1\xDB\xB2\xDB\xB3\xDB\xB4\xDB\xB5\xDB\xB6\xDB\xB7\xDB\xB8\xDB\xB9");
  // The placeholders the backend fills.
  EXPECT_NE(texts.download_saved.find("{name}"), std::string::npos);
  EXPECT_NE(texts.download_failed.find("{name}"), std::string::npos);
  EXPECT_NE(texts.find_matches.find("{count}"), std::string::npos);
}

TEST(ShellWindowTexts, GoWithTheMainWindow) {
  framework::App app;
  SignInHandoffFlag flag = MakeSignInHandoffFlag();
  ASSERT_EQ(SetupStep(flag)(app), std::nullopt);
  ASSERT_EQ(app.windows.size(), 1u);
  const WindowTexts& handed = app.windows[0]->description.texts;
  for (const auto& [field, name] : kFields) EXPECT_EQ(handed.*field, ShellWindowTexts().*field) << name;
}

}  // namespace
}  // namespace velmora
