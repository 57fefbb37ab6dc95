#include "framework/win32/update/folder_links.h"

#include <windows.h>

#include <string_view>
#include <vector>

namespace velmora::framework::update {

std::optional<std::wstring> ReparsePointInPath(const std::filesystem::path& path) {
  std::filesystem::path walked;
  for (const std::filesystem::path& part : path) {
    walked /= part;
    // The drive ("C:", "C:\") is the volume itself, never a link.
    if (walked == walked.root_path() || walked == walked.root_name()) continue;
    const DWORD attributes = GetFileAttributesW(walked.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return walked.wstring();
  }
  return std::nullopt;
}

std::optional<std::wstring> FinalPathOf(void* file) {
  std::vector<wchar_t> buffer(MAX_PATH);
  DWORD length = 0;
  while (true) {
    length = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()),
                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) break;
    buffer.resize(length + 1);
  }
  std::wstring path(buffer.data(), length);
  constexpr std::wstring_view kUncPrefix = L"\\\\?\\UNC\\";
  constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
  // Past MAX_PATH the prefix is what lets the path be used at all.
  if (path.size() < kLongPrefix.size() + MAX_PATH) {
    if (path.starts_with(kUncPrefix)) return L"\\\\" + path.substr(kUncPrefix.size());
    if (path.starts_with(kLongPrefix) && path.size() > kLongPrefix.size() + 2 && path[kLongPrefix.size() + 1] == L':') {
      return path.substr(kLongPrefix.size());
    }
  }
  return path;
}

}  // namespace velmora::framework::update
