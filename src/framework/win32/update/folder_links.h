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

// Whether the file open as `file` is, resolved now, the file that `path`
// names (GetFinalPathNameByHandleW against the path as given): false when
// a link anywhere on the way leads elsewhere.
bool HandleIsAtPath(void* file, const std::wstring& path);

}  // namespace velmora::framework::update
