// The updater's own files in the data folder's "update" subfolder: the day
// of the last check, the issue of the last feed accepted, a small log of one
// line per event, and the downloaded setup. Nothing else of the data folder
// (the web profile) is touched.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::framework::update {

inline constexpr wchar_t kLastCheckFile[] = L"last-check";
inline constexpr wchar_t kLastFeedFile[] = L"last-feed";
inline constexpr wchar_t kLogFile[] = L"update.log";
inline constexpr wchar_t kSetupFile[] = L"setup.exe";

// The user's local calendar day, as "2026-12-14".
std::string LocalDay();
// Whether a check already ran today (the user's local calendar day).
bool CheckedToday(const std::filesystem::path& folder);
// Remembers that today's check is done: once the feed was read (what it says
// is judged right after), never when it could not be reached.
void RecordCheck(const std::filesystem::path& folder);
// The issue of the last feed accepted (none before the first, or when the
// file was lost), and its record once a feed is accepted: a feed issued
// before it is refused as a replay.
std::optional<std::chrono::sys_seconds> LastIssued(const std::filesystem::path& folder);
void RecordIssued(const std::filesystem::path& folder, std::chrono::sys_seconds issued);
// Appends "<UTC time> <line>" to the log, which starts over past 64 KiB.
void Log(const std::filesystem::path& folder, std::string_view line);

}  // namespace velmora::framework::update
