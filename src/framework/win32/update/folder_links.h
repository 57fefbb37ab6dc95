// The updater's folder must be where its path says. A junction or symbolic
// link on the way (put there by anything that runs as the user) would let
// the folder's contents, the setup included, be swapped between the check
// and the start without touching the file that was checked.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace velmora::framework::update {

// The first existing component of `path` that is a reparse point (junction,
// symbolic link, mount point), or nothing. Components that do not exist yet
// end the walk: they are made by the updater itself.
std::optional<std::wstring> ReparsePointInPath(const std::filesystem::path& path);

// The path of the file open as `file`, as Windows resolves it now from the
// handle (GetFinalPathNameByHandleW): its long names, no link on the way,
// the same spelling each time for one file where it is; nullopt when it
// cannot be resolved. Plain drive and UNC paths lose the "\\?\" prefix,
// so that programs started by it see the path they are used to.
std::optional<std::wstring> FinalPathOf(void* file);

}  // namespace velmora::framework::update
