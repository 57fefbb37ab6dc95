#include "framework/win32/update/state.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "framework/win32/update/utc_time.h"

namespace velmora::framework::update {
namespace {

constexpr LONGLONG kLogLimit = 64 * 1024;

std::string ReadSmall(const std::filesystem::path& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  char buffer[64];
  DWORD read = 0;
  if (!ReadFile(file, buffer, sizeof buffer, &read, nullptr)) read = 0;
  CloseHandle(file);
  return std::string(buffer, read);
}

void WriteSmall(const std::filesystem::path& path, const std::string& text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

}  // namespace

std::string LocalDay() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char text[16];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
  return text;
}

bool CheckedToday(const std::filesystem::path& folder) {
  return ReadSmall(folder / kLastCheckFile) == LocalDay();
}

void RecordCheck(const std::filesystem::path& folder) { WriteSmall(folder / kLastCheckFile, LocalDay()); }

std::optional<std::chrono::sys_seconds> LastIssued(const std::filesystem::path& folder) {
  return ParseUtcTime(ReadSmall(folder / kLastFeedFile));
}

void RecordIssued(const std::filesystem::path& folder, std::chrono::sys_seconds issued) {
  WriteSmall(folder / kLastFeedFile, UtcTimeText(issued));
}

void Log(const std::filesystem::path& folder, std::string_view line) {
  HANDLE file = CreateFileW((folder / kLogFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file, &size) && size.QuadPart > kLogLimit) {
    SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
  }
  SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_END);
  SYSTEMTIME now{};
  GetSystemTime(&now);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02uT%02u:%02u:%02uZ ", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);
  std::string text = stamp;
  // One line, whatever the reason holds.
  for (char c : line) text += (c == '\r' || c == '\n') ? ' ' : c;
  text += "\r\n";
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

}  // namespace velmora::framework::update
