// Spelling in the page's text fields, as the engine checks it on Windows:
// in the user's languages (the locale's), English and Persian included. The
// engine uses Hunspell dictionaries (Enchant), the program's own Persian one
// ahead of the system's (dictionaries.h), and passes over a language that
// has none.
//
// Setting the languages loads those dictionaries on the spot, in this
// process: tens of milliseconds of the start (more on a busy machine) in
// which the window's page could not begin to load. Nothing is typed before
// the page is there, so they are set once the window's first load is over.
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

void OnLoadChanged(WebKitWebView* web_view, WebKitLoadEvent event, gpointer) {
  // A failed load finishes too, with the page that says so.
  if (event != WEBKIT_LOAD_FINISHED) return;
  g_signal_handlers_disconnect_by_func(web_view, reinterpret_cast<gpointer>(OnLoadChanged), nullptr);
  ApplySpelling(webkit_web_view_get_context(web_view));
}

}  // namespace

void ApplySpellingOnceLoaded(WebKitWebView* web_view) {
  g_signal_connect(web_view, "load-changed", G_CALLBACK(OnLoadChanged), nullptr);
}

}  // namespace velmora::framework::gtk
