// One https GET through the system's WinHTTP: the system's proxy settings,
// the system's certificate checks (never relaxed), TLS 1.2 or later, no
// redirect followed, and a limit on the size of what is received.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "url/url.h"

namespace velmora::framework::update {

// Receives each piece of the body in order; false stops the transfer.
using BodySink = std::function<bool(const char* data, std::size_t size)>;

// Fetches `address` (https only) and hands its body to `sink`. Returns a
// one-line error, or nullopt once the whole body (200 OK, at most `limit`
// bytes) was received.
std::optional<std::string> HttpsGet(const url::Url& address, std::uint64_t limit, const BodySink& sink);

}  // namespace velmora::framework::update
