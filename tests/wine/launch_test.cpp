// The launched program under Wine: exit statuses 0 and 101, and its one
// failure line on standard error when the stream is redirected, dropped when
// there is none. Without a display the setup step cannot open the window,
// which is the launch failure used here. The release folder itself, with
// Microsoft's loader and no WebView2 runtime (none exists for Wine), ends
// with the loader's own error.
#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "start_process.h"
#include "wine_test_util.h"

namespace {

using namespace std::chrono_literals;

struct Started {
  PROCESS_INFORMATION process{};
  bool ok = false;
};

// Starts the program (beside the stand-in engine unless `program` names
// another) with the given standard error (null: none at all).
Started Start(HANDLE standard_error, const std::wstring& arguments = L"",
              const char* program = VELMORA_DESKTOP_EXE) {
  std::wstring command = L"\"" + std::filesystem::path(program).make_preferred().wstring() + L"\"";
  if (!arguments.empty()) command += L" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdError = standard_error;
  Started started;
  started.ok = velmora::wine_test::StartProcess(command, TRUE, 0, nullptr, startup, started.process) != FALSE;
  return started;
}

DWORD WaitForExit(Started& started) {
  DWORD status = 0xDEAD;
  if (WaitForSingleObject(started.process.hProcess, 60000) != WAIT_OBJECT_0) {
    TerminateProcess(started.process.hProcess, 0xDEAD);
    ADD_FAILURE() << "the program did not end within 60 s";
  }
  GetExitCodeProcess(started.process.hProcess, &status);
  CloseHandle(started.process.hThread);
  CloseHandle(started.process.hProcess);
  return status;
}

HWND MainWindowOf(DWORD process_id) {
  struct Search {
    DWORD process_id;
    HWND found;
  } search{process_id, nullptr};
  for (auto waited = 0ms; waited < 30s && search.found == nullptr; waited += 100ms) {
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
          auto& wanted = *reinterpret_cast<Search*>(parameter);
          DWORD owner = 0;
          GetWindowThreadProcessId(window, &owner);
          wchar_t name[64] = {};
          GetClassNameW(window, name, 64);
          if (owner == wanted.process_id && std::wstring_view(name) == L"VelmoraWebViewWindow" &&
              IsWindowVisible(window)) {
            wanted.found = window;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) std::this_thread::sleep_for(100ms);
  }
  return search.found;
}

// Whether the process showed a window of the shell before it ended; waits
// for its end (at most 60 s) and closes its handles.
bool ShowedWindowUntilExit(Started& started, DWORD& status) {
  struct Search {
    DWORD process_id;
    bool found;
  } search{started.process.dwProcessId, false};
  for (auto waited = 0ms; waited < 60s; waited += 20ms) {
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
          auto& wanted = *reinterpret_cast<Search*>(parameter);
          DWORD owner = 0;
          GetWindowThreadProcessId(window, &owner);
          if (owner == wanted.process_id && IsWindowVisible(window)) wanted.found = true;
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (WaitForSingleObject(started.process.hProcess, 20) == WAIT_OBJECT_0) break;
  }
  status = WaitForExit(started);
  return search.found;
}

struct Ended {
  DWORD status = 0xDEAD;
  std::string standard_error;
  bool window_shown = false;
};

// Runs the program with standard error redirected to a file.
Ended RunWithStandardErrorInFile(const char* program = VELMORA_DESKTOP_EXE) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::filesystem::path path = std::filesystem::path(temp) / L"velmora-launch-stderr.txt";
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  Started started = Start(file, L"", program);
  CloseHandle(file);
  EXPECT_TRUE(started.ok);
  Ended ended;
  if (!started.ok) return ended;
  ended.window_shown = ShowedWindowUntilExit(started, ended.status);
  const std::vector<std::uint8_t> bytes = velmora::wine_test::ReadBytes(path);
  ended.standard_error.assign(bytes.begin(), bytes.end());
  return ended;
}

TEST(LaunchWithoutDisplay, FailureLineOnRedirectedStandardErrorAndStatus101) {
  ASSERT_FALSE(velmora::wine_test::HasDisplay());
  const Ended ended = RunWithStandardErrorInFile();
  EXPECT_EQ(ended.status, 101u);
  const std::string& line = ended.standard_error;
  // One line, ended by a line feed alone; Wine's message wording is its own.
  EXPECT_TRUE(std::regex_match(
      line, std::regex(R"(Failed to setup app: error encountered during setup hook: [^\r\n]*\S \(os error -?\d+\)\n)")))
      << line;
}

TEST(LaunchWithoutDisplay, WithoutStandardErrorTheLineIsDroppedAndStatusIs101) {
  Started started = Start(nullptr);
  ASSERT_TRUE(started.ok);
  EXPECT_EQ(WaitForExit(started), 101u);  // not a crash of writing to no stream
}

// Points the user's local application-data folder at a missing folder while
// it lives: the known folder then cannot be resolved.
class MissingLocalAppData {
 public:
  MissingLocalAppData() {
    wchar_t value[MAX_PATH] = {};
    DWORD size = sizeof value;
    saved_ = RegGetValueW(HKEY_CURRENT_USER, kKey, kValue, RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, value,
                          &size) == ERROR_SUCCESS;
    if (saved_) old_ = value;
    Set(L"Z:\\velmora-missing\\AppData\\Local");
  }
  ~MissingLocalAppData() {
    if (saved_) Set(old_);
  }

 private:
  static constexpr const wchar_t* kKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  static constexpr const wchar_t* kValue = L"Local AppData";
  static void Set(const std::wstring& value) {
    RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kValue, REG_EXPAND_SZ, value.c_str(),
                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  bool saved_ = false;
  std::wstring old_;
};

TEST(Launch, UnresolvableLocalDataFolderIsUnknownPathAndStatus101) {
  if (!velmora::wine_test::HasDisplay()) GTEST_SKIP() << "needs a display (DISPLAY): run under xvfb-run";
  MissingLocalAppData missing;
  const Ended ended = RunWithStandardErrorInFile();
  EXPECT_EQ(ended.status, 101u);
  EXPECT_EQ(ended.standard_error, "Failed to setup app: error encountered during setup hook: unknown path\n");
}

// One window per user session: a later start (with arguments, which change
// nothing) brings the running window to the front, restored from minimised,
// and ends with 0 without a window of its own; two starts at once open one
// window. Closing it ends the first with 0.
TEST(Launch, ALaterStartRaisesTheRunningWindowAndEndsWithZero) {
  if (!velmora::wine_test::HasDisplay()) GTEST_SKIP() << "needs a display (DISPLAY): run under xvfb-run";
  Started first = Start(nullptr);
  ASSERT_TRUE(first.ok);
  HWND window = MainWindowOf(first.process.dwProcessId);
  ASSERT_NE(window, nullptr);
  wchar_t title[64] = {};
  GetWindowTextW(window, title, 64);
  EXPECT_STREQ(title, L"\u0648\u0644\u0645\u0648\u0631\u0627 | Velmora");
  ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(window));

  Started second = Start(nullptr, L"--ignored argument");
  ASSERT_TRUE(second.ok);
  DWORD status = 0xDEAD;
  EXPECT_FALSE(ShowedWindowUntilExit(second, status));
  EXPECT_EQ(status, 0u);
  // The running instance restores its window from its own loop.
  for (auto waited = 0ms; waited < 10s && IsIconic(window); waited += 100ms) std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(IsIconic(window));

  // Both at once, while the first still runs: neither opens a window.
  Started third = Start(nullptr);
  Started fourth = Start(nullptr);
  for (Started* started : {&third, &fourth}) {
    ASSERT_TRUE(started->ok);
    EXPECT_FALSE(ShowedWindowUntilExit(*started, status));
    EXPECT_EQ(status, 0u);
  }
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForExit(first), 0u);
}

TEST(Launch, TwoStartsAtOnceOpenOneWindow) {
  if (!velmora::wine_test::HasDisplay()) GTEST_SKIP() << "needs a display (DISPLAY): run under xvfb-run";
  Started first = Start(nullptr);
  Started second = Start(nullptr);
  ASSERT_TRUE(first.ok);
  ASSERT_TRUE(second.ok);
  // One of them runs the window; the other raises it and ends with 0.
  const HANDLE both[] = {first.process.hProcess, second.process.hProcess};
  ASSERT_LT(WaitForMultipleObjects(2, both, FALSE, 60000) - WAIT_OBJECT_0, 2u);
  Started& ended = WaitForSingleObject(first.process.hProcess, 0) == WAIT_OBJECT_0 ? first : second;
  Started& running = &ended == &first ? second : first;
  EXPECT_EQ(WaitForExit(ended), 0u);
  HWND window = MainWindowOf(running.process.dwProcessId);
  ASSERT_NE(window, nullptr);
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForExit(running), 0u);
}

// The program's data folder, as it resolves it.
std::filesystem::path DataFolder() {
  wchar_t* folder = nullptr;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder))) return {};
  std::filesystem::path path(folder);
  CoTaskMemFree(folder);
  return path / VELMORA_APP_ID;
}

// A window of the program's class in this process, on a thread of its own
// that answers its messages, while it lives: the running instance's window,
// as a later start looks for it.
class InstanceWindow {
 public:
  InstanceWindow() {
    thread_ = std::thread([this] {
      WNDCLASSW window_class{};
      window_class.lpfnWndProc = DefWindowProcW;
      window_class.hInstance = GetModuleHandleW(nullptr);
      window_class.lpszClassName = L"VelmoraWebViewWindow";
      RegisterClassW(&window_class);
      window_ = CreateWindowExW(0, L"VelmoraWebViewWindow", L"", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
      thread_id_ = GetCurrentThreadId();
      ready_ = true;
      MSG message;
      while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
      if (window_ != nullptr) DestroyWindow(window_);
    });
    while (!ready_) std::this_thread::sleep_for(10ms);
  }
  ~InstanceWindow() {
    PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
    thread_.join();
  }
  HWND window() const { return window_; }

 private:
  std::thread thread_;
  std::atomic<bool> ready_{false};
  DWORD thread_id_ = 0;
  HWND window_ = nullptr;
};

// An instance run as administrator, as a normal start sees it: its mutex
// exists but may not be opened (here: one whose security grants nothing),
// and its window is there. The start counts it as running: it raises that
// window and ends with 0, without a window of its own.
TEST(Launch, AMutexThatCannotBeOpenedCountsAsRunning) {
  if (!velmora::wine_test::HasDisplay()) GTEST_SKIP() << "needs a display (DISPLAY): run under xvfb-run";
  SECURITY_DESCRIPTOR security{};
  ASSERT_TRUE(InitializeSecurityDescriptor(&security, SECURITY_DESCRIPTOR_REVISION));
  ACL nothing{};
  ASSERT_TRUE(InitializeAcl(&nothing, sizeof nothing, ACL_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&security, TRUE, &nothing, FALSE));
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &security, FALSE};
  const std::wstring name = L"Local\\" VELMORA_APP_ID;
  HANDLE mutex = CreateMutexW(&attributes, TRUE, name.c_str());
  ASSERT_NE(mutex, nullptr);
  ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "another instance runs";
  ASSERT_EQ(CreateMutexW(nullptr, TRUE, name.c_str()), nullptr);
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << "the mutex could be opened after all";
  {
    InstanceWindow running;
    ASSERT_NE(running.window(), nullptr);
    Started later = Start(nullptr);
    ASSERT_TRUE(later.ok);
    DWORD status = 0xDEAD;
    EXPECT_FALSE(ShowedWindowUntilExit(later, status));
    EXPECT_EQ(status, 0u);
  }
  CloseHandle(mutex);
}

// An instance that this start's mutex cannot see (another session's of the
// same user, such as a second Remote Desktop sign-in) holds the data
// folder's lock file: the lock decides. The start ends with 101 and its
// line, without a window; the program's own lock goes with it.
TEST(Launch, TheDataFoldersLockDecides) {
  if (!velmora::wine_test::HasDisplay()) GTEST_SKIP() << "needs a display (DISPLAY): run under xvfb-run";
  const std::filesystem::path folder = DataFolder();
  ASSERT_FALSE(folder.empty());
  std::filesystem::create_directories(folder);
  const std::filesystem::path lock_file = folder / L"instance.lock";
  HANDLE lock = CreateFileW(lock_file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  const Ended ended = RunWithStandardErrorInFile();
  CloseHandle(lock);
  EXPECT_EQ(ended.status, 101u);
  EXPECT_FALSE(ended.window_shown);
  EXPECT_EQ(ended.standard_error,
            "Velmora desktop runtime failed: another instance is already running on the data folder " +
                folder.string() + "\n");

  // Without it the program runs, and takes the lock for as long as it does.
  Started first = Start(nullptr);
  ASSERT_TRUE(first.ok);
  HWND window = MainWindowOf(first.process.dwProcessId);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(CreateFileW(lock_file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForExit(first), 0u);
  EXPECT_FALSE(std::filesystem::exists(lock_file)) << "the lock file outlives the program";
}

// Microsoft's WebView2Loader.dll beside the release program, as shipped, and
// no runtime: the loader reports ERROR_FILE_NOT_FOUND, whether the user's
// environment names no browser folder or an empty one (the shipped runtime
// mode leaves the variable as it is). One line, no window, status 101.
TEST(MicrosoftLoader, WithoutARuntimeTheLoadersErrorEndsTheLaunch) {
  if (!velmora::wine_test::HasDisplay()) GTEST_SKIP() << "needs a display (DISPLAY): run under xvfb-run";
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::filesystem::path empty = std::filesystem::path(temp) / L"velmora-empty-browser-folder";
  std::filesystem::remove_all(empty);
  std::filesystem::create_directories(empty);
  for (const wchar_t* browser_folder : {static_cast<const wchar_t*>(nullptr), empty.c_str()}) {
    SCOPED_TRACE(browser_folder != nullptr ? "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER set to an empty folder"
                                           : "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER unset");
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", browser_folder);
    const Ended ended = RunWithStandardErrorInFile(VELMORA_RELEASE_EXE);
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr);
    EXPECT_EQ(ended.status, 101u);
    EXPECT_FALSE(ended.window_shown);
    EXPECT_TRUE(std::regex_match(ended.standard_error,
                                 std::regex("Failed to setup app: error encountered during setup hook: "
                                            R"(WebView2 could not be started: [^\r\n]*\S \(0x80070002\)\n)")))
        << ended.standard_error;
  }
}

}  // namespace
