// velmora-url: reads one JSON value per line on standard input, either an
// input string or {"input": "...", "base": "..."}, and writes one JSON
// object per line with the URL API's getters, {"failure": true}, or
// {"error": "..."} for a line it cannot read. For an absolute input it also
// gives the shell's link class and the text the shell would hand to the
// operating system.
#include <iostream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/link_class.h"
#include "lone_surrogates.h"
#include "shell/routing.h"
#include "url/url.h"

namespace {

using json = nlohmann::ordered_json;

struct Request {
  std::string input;
  std::optional<std::string> base;
};

// Reads one line's request, or says why it cannot.
std::optional<Request> ReadRequest(const std::string& line, std::string* error) {
  json value;
  try {
    value = json::parse(velmora::tools::ReplaceLoneSurrogateEscapes(line));
  } catch (const json::exception& e) {
    *error = e.what();
    return std::nullopt;
  }
  if (value.is_string()) return Request{value.get<std::string>(), std::nullopt};
  if (!value.is_object() || !value.contains("input") || !value["input"].is_string()) {
    *error = "expected a string or an object with a string \"input\"";
    return std::nullopt;
  }
  Request request{value["input"].get<std::string>(), std::nullopt};
  if (value.contains("base") && !value["base"].is_null()) {
    if (!value["base"].is_string()) {
      *error = "\"base\" must be a string";
      return std::nullopt;
    }
    request.base = value["base"].get<std::string>();
  }
  return request;
}

json Describe(const velmora::url::Url& url, bool absolute) {
  json out = {
      {"href", url.href()},
      {"protocol", url.protocol()},
      {"username", url.username()},
      {"password", url.password()},
      {"host", url.host_with_port()},
      {"hostname", url.hostname()},
      {"port", url.port_text()},
      {"pathname", url.pathname()},
      {"search", url.search()},
      {"hash", url.hash()},
  };
  if (absolute) {
    const velmora::LinkClass link_class = velmora::ClassifyLink(url);
    out["link_class"] = velmora::LinkClassName(link_class);
    const bool handed_off = link_class == velmora::LinkClass::SignInPage ||
                            link_class == velmora::LinkClass::SystemScheme;
    out["handoff"] = handed_off ? json(velmora::HandoffText(url)) : json(nullptr);
  }
  return out;
}

json Answer(const std::string& line) {
  std::string error;
  const std::optional<Request> request = ReadRequest(line, &error);
  if (!request) return {{"error", error}};
  std::optional<velmora::url::Url> base;
  if (request->base) {
    base = velmora::url::Parse(*request->base);
    if (!base) return {{"failure", true}};
  }
  const std::optional<velmora::url::Url> url =
      velmora::url::Parse(request->input, base ? &*base : nullptr);
  if (!url) return {{"failure", true}};
  return Describe(*url, !base);
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::cout << Answer(line).dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
  }
  std::cout.flush();
  return 0;
}
