#include "framework/win32/update/json_object.h"

#include <cstdint>

namespace velmora::framework::update {
namespace {

constexpr int kMaxDepth = 16;

// Checks the whole text and keeps the top-level object's string members.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<std::map<std::string, std::string>> TopLevelStrings() {
    std::map<std::string, std::string> strings;
    SkipSpace();
    if (!Consume('{')) return std::nullopt;
    SkipSpace();
    if (!Consume('}')) {
      std::map<std::string, bool> seen;
      while (true) {
        SkipSpace();
        std::string name;
        if (!String(&name)) return std::nullopt;
        if (!seen.emplace(name, true).second) return std::nullopt;
        SkipSpace();
        if (!Consume(':')) return std::nullopt;
        SkipSpace();
        if (Peek() == '"') {
          std::string value;
          if (!String(&value)) return std::nullopt;
          strings.emplace(std::move(name), std::move(value));
        } else if (!Value(1)) {
          return std::nullopt;
        }
        SkipSpace();
        if (Consume('}')) break;
        if (!Consume(',')) return std::nullopt;
      }
    }
    SkipSpace();
    if (position_ != text_.size()) return std::nullopt;
    return strings;
  }

 private:
  char Peek() const { return position_ < text_.size() ? text_[position_] : '\0'; }
  bool Consume(char c) {
    if (position_ < text_.size() && text_[position_] == c) {
      ++position_;
      return true;
    }
    return false;
  }
  bool ConsumeWord(std::string_view word) {
    if (text_.substr(position_, word.size()) != word) return false;
    position_ += word.size();
    return true;
  }
  void SkipSpace() {
    while (position_ < text_.size() &&
           (text_[position_] == ' ' || text_[position_] == '\t' || text_[position_] == '\n' ||
            text_[position_] == '\r')) {
      ++position_;
    }
  }

  bool Value(int depth) {
    if (depth > kMaxDepth) return false;
    switch (Peek()) {
      case '"': return String(nullptr);
      case '{': return Container(depth, '}', true);
      case '[': return Container(depth, ']', false);
      case 't': return ConsumeWord("true");
      case 'f': return ConsumeWord("false");
      case 'n': return ConsumeWord("null");
      default: return Number();
    }
  }

  bool Container(int depth, char close, bool object) {
    ++position_;
    SkipSpace();
    if (Consume(close)) return true;
    while (true) {
      SkipSpace();
      if (object) {
        if (!String(nullptr)) return false;
        SkipSpace();
        if (!Consume(':')) return false;
        SkipSpace();
      }
      if (!Value(depth + 1)) return false;
      SkipSpace();
      if (Consume(close)) return true;
      if (!Consume(',')) return false;
    }
  }

  bool Digits() {
    const std::size_t start = position_;
    while (Peek() >= '0' && Peek() <= '9') ++position_;
    return position_ > start;
  }

  bool Number() {
    Consume('-');
    if (Consume('0')) {
      if (Peek() >= '0' && Peek() <= '9') return false;
    } else if (!Digits()) {
      return false;
    }
    if (Consume('.') && !Digits()) return false;
    if (Consume('e') || Consume('E')) {
      if (!Consume('+')) Consume('-');
      if (!Digits()) return false;
    }
    return true;
  }

  static void AppendUtf8(std::string* out, std::uint32_t code) {
    if (out == nullptr) return;
    if (code < 0x80) {
      *out += static_cast<char>(code);
    } else if (code < 0x800) {
      *out += static_cast<char>(0xC0 | (code >> 6));
      *out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      *out += static_cast<char>(0xE0 | (code >> 12));
      *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | (code >> 18));
      *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  std::optional<std::uint32_t> Hex4() {
    if (position_ + 4 > text_.size()) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[position_++];
      value <<= 4;
      if (c >= '0' && c <= '9') value |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') value |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') value |= static_cast<std::uint32_t>(c - 'A' + 10);
      else return std::nullopt;
    }
    return value;
  }

  // One well-formed UTF-8 sequence of the raw text, copied to `out`.
  bool RawUtf8(std::string* out) {
    const auto lead = static_cast<unsigned char>(text_[position_]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    std::uint32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) { length = 2; code = lead & 0x1Fu; minimum = 0x80; }
    else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; code = lead & 0x0Fu; minimum = 0x800; }
    else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; code = lead & 0x07u; minimum = 0x10000; }
    else return false;
    if (position_ + length > text_.size()) return false;
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(text_[position_ + i]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    if (out != nullptr) out->append(text_.substr(position_, length));
    position_ += length;
    return true;
  }

  bool String(std::string* out) {
    if (!Consume('"')) return false;
    while (true) {
      if (position_ >= text_.size()) return false;
      const auto c = static_cast<unsigned char>(text_[position_]);
      if (c == '"') {
        ++position_;
        return true;
      }
      if (c < 0x20) return false;
      if (c >= 0x80) {
        if (!RawUtf8(out)) return false;
        continue;
      }
      ++position_;
      if (c != '\\') {
        if (out != nullptr) *out += static_cast<char>(c);
        continue;
      }
      if (position_ >= text_.size()) return false;
      const char escape = text_[position_++];
      switch (escape) {
        case '"': case '\\': case '/': AppendUtf8(out, static_cast<unsigned char>(escape)); break;
        case 'b': AppendUtf8(out, '\b'); break;
        case 'f': AppendUtf8(out, '\f'); break;
        case 'n': AppendUtf8(out, '\n'); break;
        case 'r': AppendUtf8(out, '\r'); break;
        case 't': AppendUtf8(out, '\t'); break;
        case 'u': {
          std::optional<std::uint32_t> code = Hex4();
          if (!code) return false;
          if (*code >= 0xDC00 && *code <= 0xDFFF) return false;
          if (*code >= 0xD800 && *code <= 0xDBFF) {
            if (!ConsumeWord("\\u")) return false;
            const std::optional<std::uint32_t> low = Hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return false;
            *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
          }
          AppendUtf8(out, *code);
          break;
        }
        default: return false;
      }
    }
  }

  std::string_view text_;
  std::size_t position_ = 0;
};

}  // namespace

std::optional<std::map<std::string, std::string>> TopLevelStrings(std::string_view text) {
  return Reader(text).TopLevelStrings();
}

}  // namespace velmora::framework::update
