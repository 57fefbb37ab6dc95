#include "record.h"

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace velmora::standin {
namespace {

std::wstring Variable(const wchar_t* name) {
  wchar_t buffer[MAX_PATH * 4];
  const DWORD length = GetEnvironmentVariableW(name, buffer, MAX_PATH * 4);
  if (length == 0 || length >= MAX_PATH * 4) return {};
  return std::wstring(buffer, length);
}

HANDLE RecordFile() {
  static const HANDLE file = [] {
    const std::wstring path = Variable(L"VELMORA_STANDIN_RECORD");
    if (path.empty()) return INVALID_HANDLE_VALUE;
    return CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }();
  return file;
}

void AppendCodePoint(std::string& out, unsigned code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

std::string Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out.push_back(text[i]);
      continue;
    }
    const char code = text[++i];
    switch (code) {
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'u':
        if (i + 4 < text.size()) {
          AppendCodePoint(out, static_cast<unsigned>(
                                   std::stoul(std::string(text.substr(i + 1, 4)), nullptr, 16)));
          i += 4;
        }
        break;
      default: out.push_back(code); break;
    }
  }
  return out;
}

std::vector<Step> ReadScript() {
  std::vector<Step> steps;
  const std::wstring path = Variable(L"VELMORA_STANDIN_SCRIPT");
  if (path.empty()) return steps;
  std::ifstream file(std::filesystem::path(path), std::ios::binary);
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    const std::size_t space = line.find(' ');
    Step step;
    step.verb = line.substr(0, space);
    if (space != std::string::npos) step.argument = Unescape(std::string_view(line).substr(space + 1));
    steps.push_back(std::move(step));
  }
  return steps;
}

}  // namespace

void Record(std::string_view line) {
  const HANDLE file = RecordFile();
  if (file == INVALID_HANDLE_VALUE) return;
  std::string text(line);
  text.push_back('\n');
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::string Escape(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", byte);
          out += hex;
        } else {
          out.push_back(c);
        }
    }
  }
  return out;
}

const std::vector<Step>& ScriptSteps() {
  static const std::vector<Step> steps = ReadScript();
  return steps;
}

std::string Utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), length, nullptr, nullptr);
  return out;
}

std::wstring Utf16(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), length);
  return out;
}

}  // namespace velmora::standin
