// A parsed URL per the WHATWG URL Standard (https://url.spec.whatwg.org/).
//
// A Url keeps its serialization (href) in one string and the component
// boundaries as offsets into it, so every reader returns a view into that
// buffer and allocates nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::url {

class Url {
 public:
  // The whole serialization, e.g. "https://user:pw@example.com:8080/a?b#c".
  std::string_view href() const noexcept;

  // Components in the Standard's URL record form.
  std::string_view scheme() const noexcept;    // "https", always lower case
  std::string_view username() const noexcept;  // "" when none
  std::string_view password() const noexcept;  // "" when none
  bool has_host() const noexcept;              // false for "mailto:x", true for "file:///"
  std::string_view host() const noexcept;      // serialized host: "example.com", "[::1]", "" when none
  std::optional<std::uint16_t> port() const noexcept;  // absent when none or default
  bool has_opaque_path() const noexcept;
  std::string_view path() const noexcept;      // serialized path: "/a/b" or an opaque path
  bool has_query() const noexcept;
  std::string_view query() const noexcept;     // without "?"; "" when none
  bool has_fragment() const noexcept;
  std::string_view fragment() const noexcept;  // without "#"; "" when none

  // The URL API's getters (https://url.spec.whatwg.org/#api), as views.
  std::string_view protocol() const noexcept;  // scheme + ":"
  std::string_view host_with_port() const noexcept;  // the API's "host" getter
  std::string_view hostname() const noexcept;
  std::string_view port_text() const noexcept;  // the API's "port" getter
  std::string_view pathname() const noexcept;
  std::string_view search() const noexcept;     // "?q" or "" (also "" for an empty query)
  std::string_view hash() const noexcept;       // "#f" or "" (also "" for an empty fragment)

 private:
  friend struct UrlBuilder;

  std::string buffer_;
  // Offsets into buffer_. Layout of the serialization:
  //   scheme ":" ["//" [username [":" password] "@"] host [":" port]] ["/."] path ["?" query] ["#" fragment]
  // The "/." appears only without a host, before a path that starts with "//".
  std::uint32_t scheme_end_ = 0;      // index of the ":" after the scheme
  std::uint32_t username_start_ = 0;
  std::uint32_t username_end_ = 0;
  std::uint32_t password_start_ = 0;  // == password_end_ when no password
  std::uint32_t password_end_ = 0;
  std::uint32_t host_start_ = 0;
  std::uint32_t host_end_ = 0;
  std::uint32_t path_start_ = 0;      // the port text (without ":") lies between host_end_+1 and path_start_
  std::uint32_t query_start_ = 0;     // index of "?"; meaningful only when has_query_
  std::uint32_t fragment_start_ = 0;  // index of "#"; meaningful only when has_fragment_
  std::optional<std::uint16_t> port_;
  bool has_host_ = false;
  bool has_opaque_path_ = false;
  bool has_query_ = false;
  bool has_fragment_ = false;
};

// The basic URL parser without state override. Returns nothing on failure.
// Input is UTF-8; ill-formed sequences decode to U+FFFD per maximal subpart.
std::optional<Url> Parse(std::string_view input, const Url* base = nullptr);

}  // namespace velmora::url
