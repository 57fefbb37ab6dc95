// The day's check, on a thread of its own, again each day while the window
// stays open: whether this copy may update itself at all, the feed, the
// download and the verification. Every refusal or failure is one line in
// the updater's log; a downloaded file that is not verified is deleted.
#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "framework/win32/app.h"
#include "framework/win32/authenticode.h"
#include "framework/win32/text.h"
#include "framework/win32/update/apply.h"
#include "framework/win32/update/download.h"
#include "framework/win32/update/feed.h"
#include "framework/win32/update/feed_signature.h"
#include "framework/win32/update/folder_links.h"
#include "framework/win32/update/outcome.h"
#include "framework/win32/update/publisher_keys.h"
#include "framework/win32/update/schedule.h"
#include "framework/win32/update/state.h"
#include "framework/win32/update/update_keys.h"
#include "framework/win32/update/update.h"
#include "framework/win32/update/verify.h"

namespace velmora::framework {
namespace update {
namespace {

constexpr std::uint64_t kFeedLimit = 64 * 1024;
constexpr std::uint64_t kSetupLimit = 512ull * 1024 * 1024;

struct CheckInput {
  std::filesystem::path folder;    // the data folder's "update" subfolder
  std::wstring uninstall_key;      // where the setup recorded the install location
  std::string feed;                // the feed's address
  std::string start_host;          // the start page's host
};

std::wstring OwnPath() {
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// Volume and file index of a file or folder: equal for one object however
// its path is spelt.
std::optional<std::pair<DWORD, ULONGLONG>> FileIdentity(const std::wstring& path) {
  HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(handle, &info) != FALSE;
  CloseHandle(handle);
  if (!known) return std::nullopt;
  return std::pair{info.dwVolumeSerialNumber, (ULONGLONG{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// Whether the program runs from the folder that the setup recorded as its
// install location (a copy unpacked anywhere else never updates itself).
bool RunsFromInstallLocation(const std::wstring& own_path, const std::wstring& uninstall_key) {
  DWORD size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, uninstall_key.c_str(), L"InstallLocation", RRF_RT_REG_SZ, nullptr, nullptr,
                   &size) != ERROR_SUCCESS ||
      size < sizeof(wchar_t) * 2) {
    return false;
  }
  std::wstring location(size / sizeof(wchar_t), L'\0');
  if (RegGetValueW(HKEY_CURRENT_USER, uninstall_key.c_str(), L"InstallLocation", RRF_RT_REG_SZ, nullptr,
                   location.data(), &size) != ERROR_SUCCESS) {
    return false;
  }
  location.resize(wcsnlen(location.c_str(), location.size()));
  const std::wstring own_folder = std::filesystem::path(own_path).parent_path().wstring();
  const auto installed = FileIdentity(location);
  return installed && installed == FileIdentity(own_folder);
}

// Windows' verdict on the program's own signature: logged when it fails
// (a certificate that expired without a timestamp, or was revoked), but the
// program still checks. What it accepts rests on the keys it was built with,
// which do not expire with a certificate.
void LogOwnSignature(const std::filesystem::path& folder, const std::wstring& own_path) {
  HANDLE own = CreateFileW(own_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (own == INVALID_HANDLE_VALUE) return;
  const win32::Signature signature = win32::CheckSignature(own, own_path.c_str());
  CloseHandle(own);
  if (signature.trust == ERROR_SUCCESS) return;
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(signature.trust));
  Log(folder, std::string("the program's own signature does not verify (") + code + "); it checks all the same");
}

// The mandatory integrity level of a process's token (its label's last
// sub-authority: 0x2000 medium, 0x3000 high).
std::optional<DWORD> IntegrityLevel(HANDLE process) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return std::nullopt;
  alignas(TOKEN_MANDATORY_LABEL) BYTE buffer[64];
  DWORD size = 0;
  std::optional<DWORD> level;
  if (GetTokenInformation(token, TokenIntegrityLevel, buffer, sizeof buffer, &size)) {
    const PSID sid = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(buffer)->Label.Sid;
    const UCHAR count = *GetSidSubAuthorityCount(sid);
    if (count > 0) level = *GetSidSubAuthority(sid, count - 1U);
  }
  CloseHandle(token);
  return level;
}

// Whether the process runs above the user's desktop shell, at a higher
// integrity level than the process of the shell's window: a program started
// "as administrator" under User Account Control. Such a run is not where the
// user's copy updates itself: the setup it started would run elevated too.
// (Without User Account Control the shell runs at the administrator's level
// as well, and the program updates as any other; where no shell runs, it
// cannot tell, and checks.)
bool RunsElevated() {
  const HWND shell = GetShellWindow();
  DWORD shell_process = 0;
  if (shell == nullptr || GetWindowThreadProcessId(shell, &shell_process) == 0 || shell_process == 0) return false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, shell_process);
  if (process == nullptr) return false;
  const std::optional<DWORD> shell_level = IntegrityLevel(process);
  CloseHandle(process);
  const std::optional<DWORD> own_level = IntegrityLevel(GetCurrentProcess());
  return shell_level && own_level && *own_level > *shell_level;
}

bool SameHost(const url::Url& address, std::string_view host) {
  return address.scheme() == "https" && address.username().empty() && address.password().empty() &&
         address.hostname() == host;
}

// The download under way, named after the SHA-256 it must end with: a
// transfer that broke off is resumed by a later check only for the same
// setup, and any other's partial file goes.
std::wstring PartialFile(const CheckInput& input, const Feed& feed) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::wstring name = L"setup-";
  for (const std::uint8_t byte : feed.sha256) {
    name += static_cast<wchar_t>(kDigits[byte >> 4]);
    name += static_cast<wchar_t>(kDigits[byte & 0xF]);
  }
  name += L".partial";
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((input.folder / L"setup-*.partial").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (name != found.cFileName) DeleteFileW((input.folder / found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  return (input.folder / name).wstring();
}

// Downloads, verifies and holds the setup; or deletes it and says why not.
std::optional<std::string> FetchSetup(const CheckInput& input, const Feed& feed, const url::Url& address,
                                      const RunningProgram& running) {
  const std::wstring path = (input.folder / kSetupFile).wstring();
  const std::wstring partial = PartialFile(input, feed);
  HANDLE writing = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (writing == INVALID_HANDLE_VALUE) return "the setup could not be stored (error " + std::to_string(GetLastError()) + ")";
  LARGE_INTEGER kept{};
  if (!GetFileSizeEx(writing, &kept)) kept.QuadPart = 0;
  bool answered = false;
  std::optional<std::string> failed = HttpsGet(
      address, kSetupLimit,
      [writing](const char* data, std::size_t size) {
        DWORD written = 0;
        return WriteFile(writing, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
      },
      static_cast<std::uint64_t>(kept.QuadPart), [writing, &answered](bool resumed) {
        answered = true;
        // The rest goes after what is kept; a whole body replaces it.
        if (resumed) return SetFilePointerEx(writing, LARGE_INTEGER{}, nullptr, FILE_END) != FALSE;
        return SetFilePointerEx(writing, LARGE_INTEGER{}, nullptr, FILE_BEGIN) && SetEndOfFile(writing);
      });
  CloseHandle(writing);
  if (failed) {
    // What arrived stays for a later check's Range request, unless the
    // server refused the request itself (a kept file it will not continue,
    // such as one already whole): then the next check starts afresh.
    if (!answered && failed->starts_with("answered with status")) DeleteFileW(partial.c_str());
    return "the setup's download failed: " + *failed;
  }
  if (!MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(partial.c_str());
    return "the setup could not be stored (error " + std::to_string(GetLastError()) + ")";
  }
  // From here until it is started the file is open for reading, and no one
  // may write, rename or delete it; whatever was done to it before is in
  // the hash.
  HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    DeleteFileW(path.c_str());
    return std::string("the setup could not be opened");
  }
  // The held file's own path, as Windows spells it from the handle: what is
  // checked by path (its signature's catalog, its version) and, later, what
  // is started, whatever spelling of the data folder led here (short 8.3
  // names in a profile moved from an older system).
  const std::optional<std::wstring> held_path = FinalPathOf(held);
  std::optional<std::string> refused =
      held_path ? VerifySetup(held, *held_path, feed, running) : std::string("the setup's path could not be resolved");
  if (refused) {
    CloseHandle(held);
    DeleteFileW(path.c_str());
    return refused;
  }
  HoldVerifiedSetup(VerifiedSetup{held, *held_path, input.folder, VersionText(feed.version)});
  return std::nullopt;
}

// One check; false when there is nothing more to check in this run (the
// copy may not update itself, or a verified setup waits for the exit).
bool Check(const CheckInput& input) {
  const std::wstring own_path = OwnPath();
  if (own_path.empty()) return false;
  // No check at all (no file, no request) for a copy outside the recorded
  // install location.
  if (!RunsFromInstallLocation(own_path, input.uninstall_key)) return false;
  if (RunsElevated()) {
    Log(input.folder, "updates are off: the program runs as administrator");
    return false;
  }
  std::error_code ignored;
  std::filesystem::create_directories(input.folder, ignored);
  if (const std::optional<std::wstring> link = ReparsePointInPath(input.folder)) {
    Log(input.folder, "updates are off: the update folder's path passes a link (" + win32::Utf16ToUtf8(*link) + ")");
    return false;
  }
  if (PublisherKeys().empty()) {
    Log(input.folder, "updates are off: this build carries no publisher key");
    return false;
  }
  if (!HasUpdateKeys()) {
    Log(input.folder, "updates are off: this build carries no update key");
    return false;
  }
  // How the last update went, once, whatever the day: the start after an
  // update is where its outcome is seen.
  if (const std::optional<Version> own = FileVersion(own_path.c_str())) {
    if (std::optional<std::string> outcome = TakeSetupOutcome(input.folder, *own)) Log(input.folder, *outcome);
  }
  // A setup left by an earlier run (started, or cut short) goes.
  DeleteFileW((input.folder / kSetupFile).c_str());
  if (CheckedToday(input.folder)) return true;
  LogOwnSignature(input.folder, own_path);
  const std::optional<Version> own_version = FileVersion(own_path.c_str());
  if (!own_version) {
    Log(input.folder, "updates are off: the program has no version resource");
    return false;
  }
  const RunningProgram running{PublisherKeys(), *own_version};

  const std::optional<url::Url> feed_address = url::Parse(input.feed);
  if (!feed_address || !SameHost(*feed_address, input.start_host)) {
    RecordCheck(input.folder);
    Log(input.folder, "refused: the feed address is not https on the start page's host");
    return true;
  }
  std::string text;
  if (std::optional<std::string> failed = HttpsGet(*feed_address, kFeedLimit, [&text](const char* data, std::size_t size) {
        text.append(data, size);
        return true;
      })) {
    // Offline, or the service unreachable for now: the day's check is still
    // due, so a later start (or this run's next check) tries again.
    Log(input.folder, "the feed could not be read: " + *failed);
    return true;
  }
  // The feed was read: whatever it says is judged now, once for the day.
  RecordCheck(input.folder);
  // Nothing in the feed is read before its signature and times hold.
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  std::variant<Feed, std::string> parsed = VerifySignedFeed(text, UpdateKeys(), now, LastIssued(input.folder));
  if (auto* reason = std::get_if<std::string>(&parsed)) {
    Log(input.folder, "refused: " + *reason);
    return true;
  }
  const Feed& feed = std::get<Feed>(parsed);
  // The publisher's word from now on: a feed issued before it is a replay.
  RecordIssued(input.folder, feed.issued);
  if (feed.version <= running.version) {
    Log(input.folder, "up to date: the feed names " + VersionText(feed.version));
    return true;
  }
  const std::optional<url::Url> setup_address = url::Parse(feed.url);
  if (!setup_address || !SameHost(*setup_address, feed_address->hostname())) {
    Log(input.folder, "refused: the setup's address is not https on the feed's host");
    return true;
  }
  if (std::optional<std::string> refused = FetchSetup(input, feed, *setup_address, running)) {
    Log(input.folder, "refused " + VersionText(feed.version) + ": " + *refused);
    return true;
  }
  Log(input.folder, "verified " + VersionText(feed.version) + ": its setup runs when the window closes");
  return false;
}

// Signalled when the program ends; the check thread, which waits on it
// between checks. Both live until the process ends.
HANDLE g_stop = nullptr;
HANDLE g_thread = nullptr;

// How long the exit waits for a check under way before the process ends it
// (its partial download is removed by the next start's check).
constexpr DWORD kStopWaitMs = 2'000;

DWORD WINAPI CheckThread(void* parameter) {
  std::unique_ptr<CheckInput> input(static_cast<CheckInput*>(parameter));
  // Below the window's work in every respect.
  SetThreadPriority(GetCurrentThread(), THREAD_MODE_BACKGROUND_BEGIN);
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  RepeatChecks(g_stop, DailyRhythm(), [&input] { return Check(*input); });
  if (SUCCEEDED(com)) CoUninitialize();
  return 0;
}

}  // namespace
}  // namespace update

namespace win32 {

void StartUpdateCheck(App& app, const url::Url& feed, const url::Url& start_page) {
  static std::atomic<bool> started{false};
  if (started.exchange(true)) return;
  if (app.context.config == nullptr || app.context.config->app_id.empty()) return;
  Result<std::filesystem::path> data = LocalDataDirectory(app);
  if (std::holds_alternative<Error>(data)) return;
  const std::string_view app_id = app.context.config->app_id;
  auto input = std::make_unique<update::CheckInput>(update::CheckInput{
      std::get<std::filesystem::path>(data) / "update",
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + std::wstring(app_id.begin(), app_id.end()),
      std::string(feed.href()),
      std::string(start_page.hostname()),
  });
  update::g_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (update::g_stop == nullptr) return;
  update::g_thread = CreateThread(nullptr, 0, update::CheckThread, input.get(), 0, nullptr);
  if (update::g_thread == nullptr) return;
  input.release();
}

void StopUpdateCheck() {
  if (update::g_thread == nullptr) return;
  SetEvent(update::g_stop);
  WaitForSingleObject(update::g_thread, update::kStopWaitMs);
}

}  // namespace win32
}  // namespace velmora::framework
