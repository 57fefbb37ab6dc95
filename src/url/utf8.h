// UTF-8 input repair: the parser works on bytes, so ill-formed input is
// first turned into well-formed UTF-8 the way a browser decodes it.
#pragma once

#include <string>
#include <string_view>

namespace velmora::url {

// Length of the well-formed UTF-8 prefix of text (text.size() when all of it is).
std::size_t WellFormedUtf8Prefix(std::string_view text) noexcept;

// Appends text to out, replacing each maximal subpart of an ill-formed
// subsequence with U+FFFD (EF BF BD), as the Encoding Standard's UTF-8 decoder does.
void AppendRepairedUtf8(std::string_view text, std::string& out);

}  // namespace velmora::url
