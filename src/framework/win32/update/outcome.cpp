#include "framework/win32/update/outcome.h"

#include <windows.h>

#include <string_view>

namespace velmora::framework::update {
namespace {

// The file is written by the setup, so only a plain version and a plain
// number are taken into the log.
bool Plain(std::string_view text, std::string_view allowed) {
  return !text.empty() && text.size() <= 24 && text.find_first_not_of(allowed) == std::string_view::npos;
}

}  // namespace

std::optional<std::string> TakeSetupOutcome(const std::filesystem::path& folder, const Version& running) {
  const std::wstring path = (folder / kOutcomeFile).wstring();
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  char buffer[64];
  DWORD read = 0;
  const bool good = ReadFile(file, buffer, sizeof buffer, &read, nullptr) != FALSE;
  CloseHandle(file);
  DeleteFileW(path.c_str());
  const std::string running_text = "; " + VersionText(running) + " is running";
  std::string_view text(buffer, good ? read : 0);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  const std::size_t space = text.find(' ');
  const std::string_view version = text.substr(0, space);
  if (!Plain(version, "0123456789.")) return "the last update's setup left an unreadable outcome" + running_text;
  if (space == std::string_view::npos) {
    // Written when it started, never completed: it was ended from outside
    // (or the system stopped) before it could say how it ended.
    return "the update to " + std::string(version) + " was cut short before its setup ended" + running_text;
  }
  const std::string_view code = text.substr(space + 1);
  if (!Plain(code, "-0123456789")) return "the last update's setup left an unreadable outcome" + running_text;
  return "the update to " + std::string(version) + " ended with " + std::string(code) + running_text;
}

}  // namespace velmora::framework::update
