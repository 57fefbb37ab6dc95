// A strict JSON reader (RFC 8259, UTF-8, no duplicate names) for the small
// objects the updater reads: the feed and its signed envelope. Platform-free.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::framework::update {

// The top-level object's string members (other members are checked, then
// skipped), or nullopt when the text is not exactly one JSON object or names
// a member twice.
std::optional<std::map<std::string, std::string>> TopLevelStrings(std::string_view text);

}  // namespace velmora::framework::update
