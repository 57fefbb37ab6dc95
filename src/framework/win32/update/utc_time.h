// The feed's expiry: an RFC 3339 time in UTC, to the second, written one way
// only ("2026-12-28T00:00:00Z"). Platform-free.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::framework::update {

// The time, or nullopt unless `text` is YYYY-MM-DDTHH:MM:SSZ of a real day
// (seconds 00 to 59; no fraction, no offset, no lowercase letters).
std::optional<std::chrono::sys_seconds> ParseUtcTime(std::string_view text);

// The same form, for the log.
std::string UtcTimeText(std::chrono::sys_seconds time);

}  // namespace velmora::framework::update
