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

// Told before the first byte reaches the sink whether the body continues
// where an earlier transfer broke off (true: 206 from that byte) or is the
// whole body (false: 200, the server ignored the Range); false stops it.
using BodyStart = std::function<bool(bool resumed)>;

// Fetches `address` (https only) and hands its body to `sink`. Returns a
// one-line error, or nullopt once the whole body (200 OK, at most `limit`
// bytes, as long as its Content-Length says when it gives one) was
// received. With `from` > 0 it asks for the body from that byte on
// (`Range: bytes=<from>-`), and `start` learns whether it got that.
std::optional<std::string> HttpsGet(const url::Url& address, std::uint64_t limit, const BodySink& sink,
                                    std::uint64_t from = 0, const BodyStart& start = {});

}  // namespace velmora::framework::update
