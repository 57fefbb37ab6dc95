// What a Windows toast says for one web notification: the toast's XML
// (title and body, the page's language, its text direction, silence).
// Platform-free, so that the XML is checked wherever the tests run.
#pragma once

#include <string>
#include <string_view>

namespace velmora::framework {

enum class TextDirection { Auto, LeftToRight, RightToLeft };

struct ToastContent {
  std::string title;     // UTF-8
  std::string body;      // UTF-8
  std::string language;  // the page's BCP 47 tag, "" when it gave none
  TextDirection direction = TextDirection::Auto;
  bool silent = false;
};

// The toast's XML in the generic template. The texts are escaped, stripped of
// what XML 1.0 cannot carry (control characters, malformed UTF-8), and led
// by a directional mark when the page named a direction; a language tag
// that is not one is left out.
std::string ToastXml(const ToastContent& content);

}  // namespace velmora::framework
