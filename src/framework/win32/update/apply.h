// Hand-over of a verified setup from the check's thread to the exit path.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace velmora::framework::update {

// The verified setup: `file` is held open for reading only, with no sharing
// but reading, from its verification until its start, so nothing can change
// or replace it in between.
struct VerifiedSetup {
  HANDLE file = INVALID_HANDLE_VALUE;
  std::wstring path;             // resolved from `file` when it was verified (folder_links.h)
  std::filesystem::path folder;  // the updater's folder (its log)
  std::string version;
};

// Keeps the setup for the exit path; the exit path owns it from here on.
void HoldVerifiedSetup(VerifiedSetup setup);

}  // namespace velmora::framework::update
