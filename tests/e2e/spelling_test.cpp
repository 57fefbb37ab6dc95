// The Persian dictionary as the engine's checker gets it: Enchant, the same
// library and Hunspell provider that WebKitGTK asks in the program's process,
// after the program's own start-up step (OfferOwnDictionaries). The user's
// Enchant folder is a temporary one, with a word of the user's in it.
#include <enchant.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/gtk/dictionaries.h"

namespace velmora::framework::gtk {
namespace {

// Set up in main, before anything in this process has asked GLib.
bool g_offered = false;
std::filesystem::path g_user_enchant;
constexpr const char* kUsersWord = "ولمورایی";  // in the user's list before the program starts

class Checker {
 public:
  explicit Checker(const char* tag) : broker_(enchant_broker_init()), dict_(enchant_broker_request_dict(broker_, tag)) {}
  ~Checker() {
    if (dict_ != nullptr) enchant_broker_free_dict(broker_, dict_);
    enchant_broker_free(broker_);
  }
  Checker(const Checker&) = delete;
  Checker& operator=(const Checker&) = delete;

  bool found() const { return dict_ != nullptr; }
  std::string provider() const {
    std::string name;
    enchant_dict_describe(
        dict_,
        [](const char*, const char* provider, const char*, const char*, void* data) {
          *static_cast<std::string*>(data) = provider;
        },
        &name);
    return name;
  }
  // 0: a word; 1: marked; -1: an error.
  int check(const std::string& word) const { return enchant_dict_check(dict_, word.c_str(), -1); }
  std::vector<std::string> suggest(const std::string& word) const {
    std::size_t count = 0;
    char** words = enchant_dict_suggest(dict_, word.c_str(), -1, &count);
    std::vector<std::string> out(words, words + count);
    enchant_dict_free_string_list(dict_, words);
    return out;
  }
  void add(const std::string& word) const { enchant_dict_add(dict_, word.c_str(), -1); }

 private:
  EnchantBroker* broker_;
  EnchantDict* dict_;
};

// Everyday words: with the zero-width non-joiner, with hamza and tanvin,
// and common ones.
const char* const kWords[] = {"کتاب‌ها", "می‌آورم", "خانه‌ای", "پیام‌های", "جلسهٔ",
                              "لطفاً",   "یادآوری", "سلام",    "فردا"};
const char* const kMisspellings[] = {"مدرصه", "سلاام", "کتابهاا"};

TEST(PersianSpelling, TheProgramsDictionaryAnswersForFaAndFaIR) {
  ASSERT_TRUE(g_offered);
  // The system's list (Debian's myspell-fa) marks several of these words:
  // they pass only with the program's.
  for (const char* tag : {"fa", "fa_IR"}) {
    SCOPED_TRACE(tag);
    Checker checker(tag);
    ASSERT_TRUE(checker.found());
    EXPECT_EQ(checker.provider(), "hunspell");
    for (const char* word : kWords) EXPECT_EQ(checker.check(word), 0) << word;
    for (const char* word : kMisspellings) EXPECT_EQ(checker.check(word), 1) << word;
    // A typo of a word that only this list knows is corrected to it first,
    // as the engine's context menu offers it.
    const std::vector<std::string> guesses = checker.suggest("یادآوریی");
    ASSERT_FALSE(guesses.empty());
    EXPECT_EQ(guesses.front(), "یادآوری");
  }
}

TEST(PersianSpelling, OtherFoldersAndTheEnvironmentStayAsTheyWere) {
  ASSERT_TRUE(g_offered);
  // The program's children get the environment unchanged (main unset it).
  EXPECT_EQ(g_getenv("XDG_DATA_DIRS"), nullptr);
  // This process: the program's folder, then GLib's default ones (icons,
  // schemas and the system's dictionaries are found as before).
  std::vector<std::string> folders;
  for (const gchar* const* folder = g_get_system_data_dirs(); *folder != nullptr; ++folder) folders.push_back(*folder);
  EXPECT_EQ(folders, (std::vector<std::string>{OwnDictionaryFolder().value_or("").string(), "/usr/local/share/",
                                               "/usr/share/"}));
  if (!std::filesystem::exists("/usr/share/hunspell/en_US.dic")) GTEST_SKIP() << "hunspell-en-us is not installed";
  Checker english("en_US");
  ASSERT_TRUE(english.found());
  EXPECT_EQ(english.check("tomorrow"), 0);
  EXPECT_EQ(english.check("tomorow"), 1);
}

TEST(PersianSpelling, TheUsersOwnWordsStayInTheUsersList) {
  ASSERT_TRUE(g_offered);
  const std::string added = "کاربرواژه";
  {
    Checker checker("fa");
    ASSERT_TRUE(checker.found());
    EXPECT_EQ(checker.check(kUsersWord), 0);
    EXPECT_EQ(checker.check(added), 1);
    checker.add(added);
    EXPECT_EQ(checker.check(added), 0);
  }
  // Written to the user's own list, beside the word that was there.
  std::ifstream list(g_user_enchant / "fa.dic");
  const std::string text((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find(kUsersWord), std::string::npos) << text;
  EXPECT_NE(text.find(added), std::string::npos) << text;
  // And taken again by the next start's checker.
  Checker again("fa");
  EXPECT_EQ(again.check(added), 0);
  EXPECT_EQ(again.check("مدرصه"), 1);
}

}  // namespace
}  // namespace velmora::framework::gtk

int main(int argc, char** argv) {
  using namespace velmora::framework::gtk;
  // A user whose Enchant folder holds a word of their own, and no
  // XDG_DATA_DIRS (GLib's default folders then).
  char pattern[] = "/tmp/velmora-spelling-XXXXXX";
  const char* home = mkdtemp(pattern);
  if (home == nullptr) return 1;
  g_user_enchant = std::filesystem::path(home) / "enchant";
  std::filesystem::create_directories(g_user_enchant);
  std::ofstream(g_user_enchant / "fa.dic") << kUsersWord << "\n";
  g_setenv("XDG_CONFIG_HOME", home, TRUE);
  g_unsetenv("ENCHANT_CONFIG_DIR");
  g_unsetenv("XDG_DATA_DIRS");
  g_offered = OfferOwnDictionaries();

  testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  std::filesystem::remove_all(home);
  return status;
}
