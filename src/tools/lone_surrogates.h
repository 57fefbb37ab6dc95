// JSON text from JavaScript may escape lone UTF-16 surrogates ("\ud800"),
// which JSON allows but no UTF-8 string can hold. A browser turns them into
// U+FFFD before a URL is parsed (USVString conversion); this does the same
// on the JSON text, so the JSON parser accepts it.
#pragma once

#include <string>
#include <string_view>

namespace velmora::tools {

inline std::string ReplaceLoneSurrogateEscapes(std::string_view json) {
  auto hex4 = [&](std::size_t at, unsigned* value) {
    if (at + 4 > json.size()) return false;
    unsigned v = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
      const char c = json[i];
      unsigned digit = 0;
      if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
      else return false;
      v = v * 16 + digit;
    }
    *value = v;
    return true;
  };
  // "\uXXXX" at position at (pointing at the backslash), with its value.
  auto escape_at = [&](std::size_t at, unsigned* value) {
    return at + 1 < json.size() && json[at] == '\\' && json[at + 1] == 'u' && hex4(at + 2, value);
  };
  std::string out;
  out.reserve(json.size());
  bool in_string = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (!in_string) {
      in_string = c == '"';
      out += c;
      continue;
    }
    if (c == '"') {
      in_string = false;
      out += c;
      continue;
    }
    if (c != '\\' || i + 1 >= json.size()) {
      out += c;
      continue;
    }
    unsigned unit = 0;
    if (!escape_at(i, &unit)) {  // another escape: copy it whole
      out += c;
      out += json[++i];
      continue;
    }
    unsigned next = 0;
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (high && escape_at(i + 6, &next) && next >= 0xDC00 && next <= 0xDFFF) {
      out.append(json.substr(i, 12));  // a proper pair
      i += 11;
    } else if (high || low) {
      out += "\\ufffd";
      i += 5;
    } else {
      out.append(json.substr(i, 6));
      i += 5;
    }
  }
  return out;
}

}  // namespace velmora::tools
