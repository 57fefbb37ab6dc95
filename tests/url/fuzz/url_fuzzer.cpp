// libFuzzer target: parse -> serialize -> parse again. The second parse
// must succeed with the same href (the serializer's output is a fixed point
// of the parser), with and without a base, and every component must be a
// view into the serialization.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "url/url.h"

namespace {

using velmora::url::Parse;
using velmora::url::Url;

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckViews(const Url& url) {
  const std::string_view href = url.href();
  for (std::string_view part : {url.scheme(), url.username(), url.password(), url.host(),
                                url.path(), url.query(), url.fragment(), url.port_text(),
                                url.host_with_port(), url.search(), url.hash(), url.protocol()}) {
    Check(part.empty() ||
          (part.data() >= href.data() && part.data() + part.size() <= href.data() + href.size()));
  }
}

void RoundTrip(std::string_view input, const Url* base) {
  const std::optional<Url> first = Parse(input, base);
  if (!first) return;
  CheckViews(*first);
  const std::optional<Url> second = Parse(first->href());
  Check(second.has_value());
  Check(second->href() == first->href());
  Check(second->host() == first->host() && second->path() == first->path() &&
        second->query() == first->query() && second->fragment() == first->fragment());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::optional<Url> kBases[] = {
      Parse("https://user:pw@example.com:8080/a/b/c?q#f"),
      Parse("file:///C:/dir/file"),
      Parse("sc://h/a/b"),
      Parse("web+demo:/.//x/y"),
      Parse("mailto:someone@example.com"),
  };
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  RoundTrip(input, nullptr);
  // The first byte picks a base for a second, relative parse of the rest.
  if (size > 0) {
    const std::optional<Url>& base = kBases[data[0] % 5];
    Check(base.has_value());
    RoundTrip(input.substr(1), &*base);
  }
  return 0;
}
