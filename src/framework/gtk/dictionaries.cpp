// The program's spelling dictionaries (dictionaries.h). The build defines
// VELMORA_INSTALLED_SPELLING (relative to the program's folder) when it
// ships them, and VELMORA_BUILD_TREE with VELMORA_BUILD_SPELLING for runs
// from the build tree.
#include "framework/gtk/dictionaries.h"

#include <glib.h>

#include <string>
#include <system_error>

namespace velmora::framework::gtk {
namespace {

bool HasHunspellFolder(const std::filesystem::path& folder) {
  std::error_code error;
  return std::filesystem::is_directory(folder / "hunspell", error);
}

// GLib's own list when XDG_DATA_DIRS is unset or empty.
constexpr const char* kDefaultDataFolders = "/usr/local/share/:/usr/share/";

}  // namespace

std::optional<std::filesystem::path> OwnDictionaryFolder() {
#ifdef VELMORA_INSTALLED_SPELLING
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  const std::filesystem::path installed =
      (program.parent_path() / VELMORA_INSTALLED_SPELLING).lexically_normal();
  if (HasHunspellFolder(installed)) return installed;
#ifdef VELMORA_BUILD_TREE
  // Only a program inside the build tree takes the build's copy.
  const std::filesystem::path relative = program.lexically_relative(VELMORA_BUILD_TREE);
  if (!relative.empty() && *relative.begin() != ".." && HasHunspellFolder(VELMORA_BUILD_SPELLING)) {
    return std::filesystem::path(VELMORA_BUILD_SPELLING);
  }
#endif
#endif
  return std::nullopt;
}

bool OfferDictionaries(const std::filesystem::path& folder) {
  const std::string name = folder.string();
  // The list is separated by colons and its entries are absolute.
  if (!folder.is_absolute() || name.find(':') != std::string::npos) return false;
  const gchar* before = g_getenv("XDG_DATA_DIRS");
  const bool was_set = before != nullptr;
  const std::string kept = was_set ? before : "";
  const std::string listed = name + ":" + (kept.empty() ? kDefaultDataFolders : kept);
  g_setenv("XDG_DATA_DIRS", listed.c_str(), TRUE);
  const gchar* const* folders = g_get_system_data_dirs();
  if (was_set) {
    g_setenv("XDG_DATA_DIRS", kept.c_str(), TRUE);
  } else {
    g_unsetenv("XDG_DATA_DIRS");
  }
  return folders[0] != nullptr && name == folders[0];
}

bool OfferOwnDictionaries() {
  const std::optional<std::filesystem::path> folder = OwnDictionaryFolder();
  return folder && OfferDictionaries(*folder);
}

}  // namespace velmora::framework::gtk
