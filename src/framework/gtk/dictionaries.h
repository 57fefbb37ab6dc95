// The program's own spelling dictionaries, offered to the engine's checker.
// WebKitGTK checks spelling through Enchant in this process; Enchant's
// Hunspell provider looks for <tag>.dic and <tag>.aff in the user's Enchant
// folder's hunspell/ first, then in hunspell/ of each of GLib's system data
// folders, /usr/share/hunspell among them. The program's folder goes first
// in GLib's list, for this process alone.
#pragma once

#include <filesystem>
#include <optional>

namespace velmora::framework::gtk {

// The folder with the program's hunspell/ in it: beside an installed
// program, <prefix>/share/<package>/spelling for <prefix>/bin; for a
// program run from its build tree, the build's copy. nullopt for a build
// without one.
std::optional<std::filesystem::path> OwnDictionaryFolder();

// Puts `folder` first among GLib's system data folders for this process,
// before GLib has listed them (it lists them once, on first use, from
// XDG_DATA_DIRS); the environment, which the program's children inherit,
// is left as it was. False when GLib had listed them already or the folder
// cannot be named in that list.
bool OfferDictionaries(const std::filesystem::path& folder);

// What the program does at start, before GTK: offers its own folder, if it
// has one. False when it has none or it could not be offered.
bool OfferOwnDictionaries();

}  // namespace velmora::framework::gtk
