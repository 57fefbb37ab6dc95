// Spelling in the page's text fields, as the engine checks it on Windows:
// in the user's languages (the locale's), English and Persian included. The
// engine uses the installed Hunspell dictionaries (Enchant) and passes over a
// language that has none.
#include <algorithm>
#include <string>
#include <vector>

#include "state.h"

namespace velmora::framework::gtk {
namespace {

constexpr const char* kAlwaysChecked[] = {"en_US", "fa"};

// A dictionary's name: "fa_IR" or "fa", without encoding or modifier; the C
// locale names no language.
bool NamesALanguage(const std::string& name) {
  return !name.empty() && name != "C" && name != "POSIX" && name.find_first_of(".@") == std::string::npos;
}

}  // namespace

void ApplySpelling(WebKitWebContext* context) {
  std::vector<std::string> languages;
  const auto add = [&languages](const std::string& name) {
    if (NamesALanguage(name) && std::find(languages.begin(), languages.end(), name) == languages.end()) {
      languages.push_back(name);
    }
  };
  for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name) add(*name);
  for (const char* name : kAlwaysChecked) add(name);
  std::vector<const gchar*> list;
  for (const std::string& language : languages) list.push_back(language.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context, list.data());
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

}  // namespace velmora::framework::gtk
