// The host parser of the URL Standard, writing the serialized host.
#pragma once

#include <string>
#include <string_view>

namespace velmora::url {

// Host-parses input (well-formed UTF-8) and appends the host serializer's
// output to out. Returns false on failure (out may then hold partial output
// past its original size). is_opaque is true for non-special URLs.
bool ParseHost(std::string_view input, bool is_opaque, std::string& out);

}  // namespace velmora::url
