// The release velmora-desktop.exe under Wine, with the stand-in engine in
// place of Microsoft's WebView2 loader beside it and a recording handler registered
// under HKLM for https, mailto and tel. Each test launches the program with a
// script for the stand-in, waits for it to end, and reads what the stand-in
// recorded and what was handed to the system.
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "shell/assets.h"
#include "shell/config.h"
#include "framework/win32/text.h"
#include "shell/refresh.h"
#include "shell/setup.h"
#include "standin/record.h"

namespace {

namespace fs = std::filesystem;

using velmora::framework::win32::Utf16ToUtf8;
using velmora::framework::win32::Utf8ToUtf16;

// The build's paths are Unix paths; Wine shows the root as drive Z:.
fs::path WindowsPath(std::string_view unix_path) {
  std::wstring path = L"Z:" + Utf8ToUtf16(unix_path);
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return fs::path(path);
}

// As the stand-in writes text into its record.
std::string Escape(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  std::string line;
  while (std::getline(stream, line)) lines.push_back(line);
  return lines;
}

fs::path FreshFolder() {
  static int count = 0;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const fs::path folder = fs::path(temp) / (L"velmora-engine-" + std::to_wstring(GetCurrentProcessId()) +
                                            L"-" + std::to_wstring(++count));
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

void SetRegistryText(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  HKEY handle = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(handle);
}

// The recording handler as the system's handler of https, mailto and tel,
// writing into `folder`.
void RegisterRecordingHandlers(const fs::path& folder) {
  const std::wstring command = L"\"" + WindowsPath(VELMORA_OPEN_RECORDER_EXE).wstring() + L"\" \"" +
                               folder.wstring() + L"\" \"%1\"";
  for (const wchar_t* scheme : {L"https", L"mailto", L"tel"}) {
    const std::wstring key = std::wstring(L"Software\\Classes\\") + scheme;
    SetRegistryText(HKEY_LOCAL_MACHINE, key, nullptr, std::wstring(L"URL:") + scheme);
    SetRegistryText(HKEY_LOCAL_MACHINE, key, L"URL Protocol", L"");
    SetRegistryText(HKEY_LOCAL_MACHINE, key + L"\\shell\\open\\command", nullptr, command);
  }
}

struct ShellRun {
  DWORD exit_code = 0;
  std::string error_output;            // the program's standard error
  std::vector<std::string> record;     // what the stand-in engine wrote down
  std::vector<std::string> handed_over;  // texts the system was asked to open, sorted

  std::vector<std::string> With(std::string_view prefix) const {
    std::vector<std::string> lines;
    for (const std::string& line : record) {
      if (line.starts_with(prefix)) lines.push_back(line);
    }
    return lines;
  }
  std::string RecordText() const {
    std::string text;
    for (const std::string& line : record) text += line + "\n";
    return text;
  }
};

// Runs the program with the stand-in following `script`; waits for it to end
// and for `hand_overs` texts to reach the recording handler.
ShellRun RunShell(std::string_view script, std::size_t hand_overs = 0) {
  ShellRun run;
  const fs::path folder = FreshFolder();
  const fs::path opened = folder / L"opened";
  fs::create_directories(opened);
  RegisterRecordingHandlers(opened);
  std::ofstream(folder / L"script.txt", std::ios::binary) << script;

  SetEnvironmentVariableW(L"VELMORA_STANDIN_SCRIPT", (folder / L"script.txt").c_str());
  SetEnvironmentVariableW(L"VELMORA_STANDIN_RECORD", (folder / L"record.txt").c_str());

  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE error_file = CreateFileW((folder / L"stderr.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Input and output go nowhere: processes the program starts (Wine's own
  // desktop process among them) must not hold the test's output open.
  HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               &inheritable, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothing;
  startup.hStdOutput = nothing;
  startup.hStdError = error_file;
  std::wstring command = L"\"" + WindowsPath(VELMORA_DESKTOP_EXE).wstring() + L"\"";
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      folder.c_str(), &startup, &process);
  CloseHandle(error_file);
  CloseHandle(nothing);
  EXPECT_TRUE(started) << "could not start velmora-desktop.exe: " << GetLastError();
  if (!started) return run;

  if (WaitForSingleObject(process.hProcess, 60'000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 999);
    WaitForSingleObject(process.hProcess, 10'000);
    ADD_FAILURE() << "velmora-desktop.exe did not end within 60 s";
  }
  GetExitCodeProcess(process.hProcess, &run.exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  // The handlers run as processes of their own and may finish later.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::vector<fs::path> texts;
  do {
    texts.clear();
    for (const auto& entry : fs::directory_iterator(opened)) {
      if (entry.path().extension() == L".txt") texts.push_back(entry.path());
    }
    if (texts.size() >= hand_overs) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < deadline);
  if (hand_overs == 0) std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (const fs::path& text : texts) run.handed_over.push_back(ReadFile(text));
  std::sort(run.handed_over.begin(), run.handed_over.end());

  run.error_output = ReadFile(folder / L"stderr.txt");
  run.record = Lines(ReadFile(folder / L"record.txt"));
  return run;
}

std::string LocalAppData() {
  PWSTR folder = nullptr;
  std::string path;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder))) path = Utf16ToUtf8(folder);
  CoTaskMemFree(folder);
  return path;
}

std::string StartUrl() { return std::string(velmora::StartUrl()); }

// --- Launch and the web view's setup ---------------------------------------

TEST(Engine, StartsWithTheProfileFolderNavigatesTheStartPageAndEndsWithZeroOnClose) {
  const ShellRun run = RunShell("wait 200\nwindow-title\nclose\n");
  SCOPED_TRACE(run.RecordText());

  EXPECT_EQ(run.exit_code, 0u);
  EXPECT_EQ(run.error_output, "");
  const std::string profile = LocalAppData() + "\\" + std::string(velmora::ShippedShellConfig().app_id) +
                              "\\webview-profile";
  ASSERT_EQ(run.With("environment ").size(), 1u);
  EXPECT_EQ(run.With("environment ")[0],
            "environment browser-folder=(none) user-data=" + Escape(profile) + " options=(none)");
  EXPECT_EQ(run.With("controller ").size(), 1u);

  // Pages reach nothing of the shell; the local origin is served by the shell.
  EXPECT_EQ(run.With("setting ").size(), 2u);
  EXPECT_EQ(run.With("setting IsWebMessageEnabled").at(0), "setting IsWebMessageEnabled 0");
  EXPECT_EQ(run.With("setting AreHostObjectsAllowed").at(0), "setting AreHostObjectsAllowed 0");
  EXPECT_TRUE(run.With("host-object").empty());
  EXPECT_TRUE(run.With("add WebMessageReceived").empty());
  EXPECT_TRUE(run.With("document-script").empty());
  EXPECT_EQ(run.With("filter "), std::vector<std::string>{"filter http://velmora.localhost/* context=0"});

  // The start page, asked about like every navigation, and allowed.
  EXPECT_EQ(run.With("navigate-call "), std::vector<std::string>{"navigate-call " + StartUrl()});
  EXPECT_EQ(run.With("navigation ").at(0), "navigation " + StartUrl() + " redirected=0 cancel=0");

  // The view fills the client area.
  ASSERT_FALSE(run.With("bounds ").empty());
  const std::string bounds = run.With("bounds ").back();
  const std::size_t client = bounds.find(" client ");
  ASSERT_NE(client, std::string::npos);
  EXPECT_EQ(bounds.substr(7, client - 7), bounds.substr(client + 8)) << bounds;
  EXPECT_NE(bounds.substr(client + 8), "0 0 0 0");

  EXPECT_EQ(run.With("window-title ").at(0), "window-title " + std::string(velmora::kMainWindowTitle));
  EXPECT_EQ(run.With("close"), std::vector<std::string>{"close"});
  EXPECT_TRUE(run.handed_over.empty());
}

TEST(Engine, TheViewFollowsTheWindowSize) {
  const ShellRun run = RunShell("resize 1000 700\nwait 200\nclose\n");
  SCOPED_TRACE(run.RecordText());
  EXPECT_EQ(run.exit_code, 0u);
  const std::vector<std::string> bounds = run.With("bounds ");
  ASSERT_GE(bounds.size(), 2u);
  const std::string& last = bounds.back();
  const std::size_t client = last.find(" client ");
  EXPECT_EQ(last.substr(7, client - 7), last.substr(client + 8));
  EXPECT_NE(last, bounds.front());
}

TEST(Engine, ASetupFailureWritesItsLineAndEndsWith101) {
  const ShellRun run = RunShell("fail-environment 0x80070002\n");
  SCOPED_TRACE(run.RecordText());
  EXPECT_EQ(run.exit_code, 101u);
  EXPECT_TRUE(run.error_output.starts_with(
      "Failed to setup app: error encountered during setup hook: WebView2 could not be started: "))
      << run.error_output;
  EXPECT_NE(run.error_output.find("(0x80070002)"), std::string::npos) << run.error_output;
  EXPECT_EQ(std::count(run.error_output.begin(), run.error_output.end(), '\n'), 1);
  EXPECT_TRUE(run.With("controller ").empty());
}

// --- Navigations and new-window requests -----------------------------------

TEST(Engine, NavigationsProceedOrAreCancelledByTheirClass) {
  const ShellRun run = RunShell(
      "navigate https://example.com/page\n"
      "navigate http://example.com/page\n"
      "navigate mailto:someone@example.com\n"
      "navigate javascript:alert(1)\n"
      "navigate http://velmora.localhost/index.html\n"
      "navigate https://[::1\n"
      "close\n",
      1);
  SCOPED_TRACE(run.RecordText());
  EXPECT_EQ(run.exit_code, 0u);
  const std::vector<std::string> expected{
      "navigation " + StartUrl() + " redirected=0 cancel=0",
      "navigation https://example.com/page redirected=0 cancel=0",
      "navigation http://example.com/page redirected=0 cancel=1",
      "navigation mailto:someone@example.com redirected=0 cancel=1",
      "navigation javascript:alert(1) redirected=0 cancel=1",
      "navigation http://velmora.localhost/index.html redirected=0 cancel=1",
      // Not an absolute URL: the navigation goes ahead without asking.
      "navigation https://[::1 redirected=0 cancel=0",
  };
  EXPECT_EQ(run.With("navigation "), expected);
  EXPECT_EQ(run.handed_over, std::vector<std::string>{"mailto:someone@example.com"});
  EXPECT_EQ(run.error_output, "");
}

// A page's address could carry quotes and spaces into the handler's command
// line ("%1" in the registered open command); the text handed over has them
// percent-encoded, so the handler receives it as one argument, unchanged.
TEST(Engine, HandedOverTextCannotBreakOutOfTheHandlersCommandLine) {
  const ShellRun run = RunShell(
      "navigate mailto:a@x.example\" --profile \"C:\\\\evil\n"
      "open tel:1 2|3\n"
      "close\n",
      2);
  SCOPED_TRACE(run.RecordText());
  EXPECT_EQ(run.exit_code, 0u);
  const std::vector<std::string> expected{"mailto:a@x.example%22%20--profile%20%22C:%5Cevil",
                                          "tel:1%202%7C3"};
  EXPECT_EQ(run.handed_over, expected);
  EXPECT_EQ(run.error_output, "");
}

TEST(Engine, NewWindowRequestsAreLeftToTheEngineOrDenied) {
  const ShellRun run = RunShell(
      "open https://example.com/popup\n"
      "open http://example.com/popup\n"
      "open tel:+982100000000\n"
      "open about:blank\n"
      "open https://[::1\n"
      "close\n",
      1);
  SCOPED_TRACE(run.RecordText());
  EXPECT_EQ(run.exit_code, 0u);
  const std::vector<std::string> expected{
      "new-window https://example.com/popup handled=0 window=0",
      "new-window http://example.com/popup handled=1 window=0",
      "new-window tel:+982100000000 handled=1 window=0",
      "new-window about:blank handled=1 window=0",
      "new-window https://[::1 handled=1 window=0",
  };
  EXPECT_EQ(run.With("new-window "), expected);
  EXPECT_EQ(run.handed_over, std::vector<std::string>{"tel:+982100000000"});
}

// WebView2 blocks no popups: a request that no click or key press started
// is denied before the shell's handler is asked, so nothing opens and
// nothing is handed over, whatever the address.
TEST(Engine, NewWindowRequestsWithoutAUserGestureAreDeniedUnasked) {
  const ShellRun run = RunShell(
      "open-unprompted https://example.com/popup\n"
      "open-unprompted tel:+982100000000\n"
      "open-unprompted https://accounts.google.com/signin\n"
      "open https://example.com/popup\n"
      "close\n");
  SCOPED_TRACE(run.RecordText());
  EXPECT_EQ(run.exit_code, 0u);
  const std::vector<std::string> expected{
      "new-window https://example.com/popup unprompted handled=1 window=0",
      "new-window tel:+982100000000 unprompted handled=1 window=0",
      "new-window https://accounts.google.com/signin unprompted handled=1 window=0",
      "new-window https://example.com/popup handled=0 window=0",
  };
  EXPECT_EQ(run.With("new-window "), expected);
  EXPECT_TRUE(run.handed_over.empty());
  // No sign-in hand-over, so no refresh is pending either.
  EXPECT_TRUE(run.With("script ").empty());
}

TEST(Engine, SignInPagesAreHandedOverByNavigationRedirectAndNewWindow) {
  const ShellRun run = RunShell(
      "navigate https://ACCOUNTS.google.com/o/oauth2/v2/auth?client=1\n"
      "redirect https://example.com/connect https://accounts.google.com/signin\n"
      "open https://consent.google.com/consent?x=1\n"
      "close\n",
      3);
  SCOPED_TRACE(run.RecordText());
  EXPECT_EQ(run.exit_code, 0u);
  const std::vector<std::string> navigations{
      "navigation " + StartUrl() + " redirected=0 cancel=0",
      "navigation https://ACCOUNTS.google.com/o/oauth2/v2/auth?client=1 redirected=0 cancel=1",
      "navigation https://example.com/connect redirected=0 cancel=0",
      "navigation https://accounts.google.com/signin redirected=1 cancel=1",
  };
  EXPECT_EQ(run.With("navigation "), navigations);
  EXPECT_EQ(run.With("new-window "),
            std::vector<std::string>{"new-window https://consent.google.com/consent?x=1 handled=1 window=0"});
  // Handed over as parsed and serialized again: the host in lower case.
  const std::vector<std::string> handed_over{
      "https://accounts.google.com/o/oauth2/v2/auth?client=1",
      "https://accounts.google.com/signin",
      "https://consent.google.com/consent?x=1",
  };
  EXPECT_EQ(run.handed_over, handed_over);
  EXPECT_EQ(run.error_output, "");
}

// --- Title ---------------------------------------------------------------

TEST(Engine, TheTrimmedTitleIsSetAndABlankOneIgnored) {
  const ShellRun run = RunShell(
      "title \\t  Inbox \\u2014 Velmora \\n\n"
      "window-title\n"
      "title \\u00a0 \\u3000\n"
      "window-title\n"
      "title \n"
      "window-title\n"
      "title Settings\n"
      "window-title\n"
      "close\n");
  SCOPED_TRACE(run.RecordText());
  EXPECT_EQ(run.exit_code, 0u);
  const std::vector<std::string> titles{
      "window-title Inbox \xE2\x80\x94 Velmora",
      "window-title Inbox \xE2\x80\x94 Velmora",
      "window-title Inbox \xE2\x80\x94 Velmora",
      "window-title Settings",
  };
  EXPECT_EQ(run.With("window-title "), titles);
}

// --- Focus and the sign-in refresh ----------------------------------------

TEST(Engine, ReturningAfterAHandOverRefreshesThePageExactlyOnce) {
  const ShellRun run = RunShell(
      "wait 300\n"
      "deactivate\nwait 200\nactivate\nwait 300\n"
      "navigate https://accounts.google.com/signin\n"
      "deactivate\nwait 200\nactivate\nwait 300\n"
      "deactivate\nwait 200\nactivate\nwait 300\n"
      "close\n",
      1);
  SCOPED_TRACE(run.RecordText());
  EXPECT_EQ(run.exit_code, 0u);
  // Activation moves the focus into the web view, and its focus events come
  // back: the refresh follows the return after the hand-over, once.
  EXPECT_FALSE(run.With("move-focus 0").empty());
  EXPECT_GE(run.With("got-focus").size(), 3u);
  EXPECT_EQ(run.With("script "), std::vector<std::string>{"script " + Escape(velmora::RefreshScript)});

  const std::string text = run.RecordText();
  const std::size_t hand_over = text.find("navigation https://accounts.google.com/signin");
  const std::size_t script = text.find("script ");
  ASSERT_NE(hand_over, std::string::npos);
  EXPECT_GT(script, hand_over);
  EXPECT_EQ(run.handed_over, std::vector<std::string>{"https://accounts.google.com/signin"});
}

TEST(Engine, TheWebViewsOwnFocusEventsReachTheShell) {
  // The window stays active; only the web view loses and regains the focus,
  // which only the engine's focus events tell.
  const ShellRun run = RunShell(
      "wait 300\n"
      "navigate https://accounts.google.com/signin\n"
      "blur\nwait 200\nfocus-view\nwait 300\n"
      "close\n",
      1);
  SCOPED_TRACE(run.RecordText());
  EXPECT_EQ(run.exit_code, 0u);
  EXPECT_EQ(run.With("script "), std::vector<std::string>{"script " + Escape(velmora::RefreshScript)});
}

// --- The local origin -------------------------------------------------------

TEST(Engine, TheLocalOriginServesTheEmbeddedPageWithoutAContentSecurityPolicy) {
  const ShellRun run = RunShell(
      "request http://velmora.localhost/\n"
      "request http://velmora.localhost/index.html\n"
      "request http://velmora.localhost/missing.js\n"
      "close\n");
  SCOPED_TRACE(run.RecordText());
  EXPECT_EQ(run.exit_code, 0u);
  const std::optional<std::string> page = velmora::LookupAsset(velmora::ShippedAssetTable(), "/index.html");
  ASSERT_TRUE(page.has_value());
  const std::string served = " status=200 reason=OK headers=Content-Type: text/html; charset=utf-8 body=" + velmora::standin::Hex(*page);
  const std::vector<std::string> expected{
      "resource http://velmora.localhost/" + served,
      "resource http://velmora.localhost/index.html" + served,
      "resource http://velmora.localhost/missing.js status=404 reason=Not Found headers= body=",
  };
  EXPECT_EQ(run.With("resource "), expected);
}

// --- Engine process failures after the start --------------------------------

// A renderer that exited or hangs: the page is reloaded, at most three times
// within a minute; a frame's renderer is the engine's own business.
TEST(Engine, RendererFailuresReloadThePageUntilACrashLoopIsSeen) {
  const ShellRun run = RunShell(
      "navigate https://example.com/inbox\n"
      "renderer-exited\nwait 200\n"
      "frame-renderer-exited\nwait 200\n"
      "renderer-unresponsive\nwait 200\n"
      "renderer-exited\nwait 200\n"
      "renderer-exited\nwait 200\n"
      "close\n");
  SCOPED_TRACE(run.RecordText());
  EXPECT_EQ(run.exit_code, 0u);
  EXPECT_EQ(run.With("reload "), std::vector<std::string>(3, "reload https://example.com/inbox"));
  EXPECT_EQ(run.error_output, "");
}

// The browser process gone: the dead view is closed and a new one made from
// a new environment with the same profile, on the start page; it works.
TEST(Engine, AnExitedBrowserProcessIsReplacedByANewWebView) {
  const ShellRun run = RunShell(
      "navigate https://example.com/inbox\n"
      "browser-exited\nwait 300\n"
      "navigate mailto:someone@example.com\n"
      "window-title\n"
      "close\n",
      1);
  SCOPED_TRACE(run.RecordText());
  EXPECT_EQ(run.exit_code, 0u);
  EXPECT_EQ(run.error_output, "");
  const std::vector<std::string> environments = run.With("environment ");
  ASSERT_EQ(environments.size(), 2u);
  EXPECT_EQ(environments[0], environments[1]);
  EXPECT_EQ(run.With("controller ").size(), 2u);
  EXPECT_EQ(run.With("navigate-call "), std::vector<std::string>(2, "navigate-call " + StartUrl()));
  EXPECT_EQ(run.With("close").size(), 2u);  // the dead view, then the new one at the end
  // The new view's events reach the shell.
  EXPECT_EQ(run.handed_over, std::vector<std::string>{"mailto:someone@example.com"});
  EXPECT_EQ(run.With("window-title ").at(0), "window-title " + std::string(velmora::kMainWindowTitle));
}

// The engine fails after the program's start succeeded: the web view cannot
// be made at all, or not again after the browser process exited, or its new
// browser process dies at once too. One runtime failure line and status
// 101, no window left behind.
TEST(Engine, EngineFailuresThatCannotBeRecoveredEndTheRunWith101) {
  struct Case {
    const char* script;
    const char* starts;
    const char* ends;
  };
  const Case cases[] = {
      {"fail-controller 0x80070005\nwait 3000\nwindow-title\n",
       "Velmora desktop runtime failed: WebView2 could not be started: ", " (0x80070005)\n"},
      {"fail-restart 0x80004005\nbrowser-exited\nwait 3000\nwindow-title\n",
       "Velmora desktop runtime failed: WebView2 could not be started: ", " (0x80004005)\n"},
      {"browser-exited\nwait 300\nbrowser-exited\nwait 3000\nwindow-title\n",
       "Velmora desktop runtime failed: the WebView2 browser process exited again right after it was restarted",
       "restarted\n"},
  };
  for (const Case& c : cases) {
    const ShellRun run = RunShell(c.script);
    SCOPED_TRACE(run.RecordText());
    EXPECT_EQ(run.exit_code, 101u);
    EXPECT_TRUE(run.error_output.starts_with(c.starts)) << run.error_output;
    EXPECT_TRUE(run.error_output.ends_with(c.ends)) << run.error_output;
    EXPECT_EQ(std::count(run.error_output.begin(), run.error_output.end(), '\n'), 1) << run.error_output;
    // The program ended before the script's last wait ran out.
    EXPECT_TRUE(run.With("step window-title").empty());
  }
}

}  // namespace
