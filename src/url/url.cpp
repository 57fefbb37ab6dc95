// The readers of a parsed URL: each one is a view into the serialization.
#include "url/url.h"

namespace velmora::url {

namespace {

std::string_view Slice(const std::string& buffer, std::uint32_t begin, std::uint32_t end) noexcept {
  return std::string_view(buffer.data() + begin, end - begin);
}

}  // namespace

std::string_view Url::href() const noexcept { return buffer_; }

std::string_view Url::scheme() const noexcept { return Slice(buffer_, 0, scheme_end_); }

std::string_view Url::username() const noexcept {
  return Slice(buffer_, username_start_, username_end_);
}

std::string_view Url::password() const noexcept {
  return Slice(buffer_, password_start_, password_end_);
}

bool Url::has_host() const noexcept { return has_host_; }

std::string_view Url::host() const noexcept { return Slice(buffer_, host_start_, host_end_); }

std::optional<std::uint16_t> Url::port() const noexcept { return port_; }

bool Url::has_opaque_path() const noexcept { return has_opaque_path_; }

std::string_view Url::path() const noexcept {
  std::uint32_t end = static_cast<std::uint32_t>(buffer_.size());
  if (has_fragment_) end = fragment_start_;
  if (has_query_) end = query_start_;
  return Slice(buffer_, path_start_, end);
}

bool Url::has_query() const noexcept { return has_query_; }

std::string_view Url::query() const noexcept {
  if (!has_query_) return {};
  const std::uint32_t end =
      has_fragment_ ? fragment_start_ : static_cast<std::uint32_t>(buffer_.size());
  return Slice(buffer_, query_start_ + 1, end);
}

bool Url::has_fragment() const noexcept { return has_fragment_; }

std::string_view Url::fragment() const noexcept {
  if (!has_fragment_) return {};
  return Slice(buffer_, fragment_start_ + 1, static_cast<std::uint32_t>(buffer_.size()));
}

std::string_view Url::protocol() const noexcept {
  if (buffer_.empty()) return {};  // a default-constructed Url
  return Slice(buffer_, 0, scheme_end_ + 1);
}

std::string_view Url::host_with_port() const noexcept {
  if (!has_host_) return {};
  // With a host there is no "/." marker, so the path starts right after the port.
  return Slice(buffer_, host_start_, port_ ? path_start_ : host_end_);
}

std::string_view Url::hostname() const noexcept { return host(); }

std::string_view Url::port_text() const noexcept {
  if (!port_) return {};
  return Slice(buffer_, host_end_ + 1, path_start_);
}

std::string_view Url::pathname() const noexcept { return path(); }

std::string_view Url::search() const noexcept {
  if (!has_query_) return {};
  const std::uint32_t end =
      has_fragment_ ? fragment_start_ : static_cast<std::uint32_t>(buffer_.size());
  if (end - query_start_ <= 1) return {};
  return Slice(buffer_, query_start_, end);
}

std::string_view Url::hash() const noexcept {
  if (!has_fragment_) return {};
  if (buffer_.size() - fragment_start_ <= 1) return {};
  return Slice(buffer_, fragment_start_, static_cast<std::uint32_t>(buffer_.size()));
}

}  // namespace velmora::url
