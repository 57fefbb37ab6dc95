// What the last update's setup left in the updater's folder (kOutcomeFile):
// its version when it starts, and " <exit code>" added on its way out. The
// next start of the program logs it once and removes it; a failed update is
// simply tried again on a later day's check.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "framework/win32/update/feed.h"

namespace velmora::framework::update {

inline constexpr wchar_t kOutcomeFile[] = L"setup-result";

// The line to log about the last setup, or nothing: no setup ran since the
// last start, or it still runs (it holds the file open without sharing).
// The file is removed once read.
std::optional<std::string> TakeSetupOutcome(const std::filesystem::path& folder, const Version& running);

}  // namespace velmora::framework::update
