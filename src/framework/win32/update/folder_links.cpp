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

bool HandleIsAtPath(void* file, const std::wstring& path) {
  std::vector<wchar_t> buffer(MAX_PATH);
  DWORD length = 0;
  while (true) {
    length = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()),
                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return false;
    if (length < buffer.size()) break;
    buffer.resize(length + 1);
  }
  std::wstring_view resolved(buffer.data(), length);
  constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
  if (resolved.starts_with(kLongPrefix)) resolved.remove_prefix(kLongPrefix.size());
  // The updater builds `path` from the data folder's full path: the same
  // file resolves to the same text, but for the letters' case.
  return CompareStringOrdinal(resolved.data(), static_cast<int>(resolved.size()), path.c_str(),
                              static_cast<int>(path.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace velmora::framework::update
