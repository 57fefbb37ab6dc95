// The Windows system services of the framework, under Wine: operating-system
// error texts, the thread with an 8 MiB reservation, the local data folder
// and the default window icon.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

#include "shell/config.h"
#include "framework/framework.h"
#include "framework/win32/app.h"
#include "framework/win32/icon.h"
#include "framework/win32/text.h"
#include "wine_test_util.h"

namespace velmora::framework {
namespace {

using wine_test::ProgramFolder;
using wine_test::ReadBytes;

// "{message} (os error {code})" with the message trimmed; Wine's wording
// differs from Windows', so only the form is checked.
void ExpectOsErrorForm(const std::string& text, const std::string& code) {
  EXPECT_TRUE(std::regex_match(text, std::regex(R"([^\r\n]*\S \(os error )" + code + R"(\))"))) << text;
}

TEST(OsErrorText, SystemMessageTrimmedWithCode) {
  ExpectOsErrorForm(win32::OsErrorText(ERROR_FILE_NOT_FOUND), "2");
  ExpectOsErrorForm(win32::OsErrorText(ERROR_ACCESS_DENIED), "5");
  // A code without a system message still gives a line of the same form.
  ExpectOsErrorForm(win32::OsErrorText(0x3FFFFFFF), "1073741823");
}

TEST(Utf16, RoundTripsPersianAndAscii) {
  const std::string title = "ولمورا | Velmora";
  const std::wstring wide = win32::Utf8ToUtf16(title);
  EXPECT_EQ(wide, L"\u0648\u0644\u0645\u0648\u0631\u0627 | Velmora");
  EXPECT_EQ(win32::Utf16ToUtf8(wide), title);
  EXPECT_EQ(win32::Utf8ToUtf16("\xff"), L"\uFFFD");
}

std::wstring RuntimeFolderVariable() {
  wchar_t value[1024] = {};
  const DWORD length = GetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", value, 1024);
  return length == 0 ? L"<unset>" : std::wstring(value, length);
}

TEST(WebviewRuntime, OnlyTheFixedVersionModeSetsTheRuntimeFolder) {
  // The shipped mode leaves what the user's environment holds, set or not.
  SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr);
  win32::ApplyWebviewRuntime(ShippedShellConfig().webview_runtime);
  EXPECT_EQ(RuntimeFolderVariable(), L"<unset>");
  SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"C:\\users-own-runtime");
  win32::ApplyWebviewRuntime(ShippedShellConfig().webview_runtime);
  EXPECT_EQ(RuntimeFolderVariable(), L"C:\\users-own-runtime");

  win32::ApplyWebviewRuntime({WebviewRuntimeMode::FixedVersion, false, "runtime\\fixed"});
  EXPECT_EQ(RuntimeFolderVariable(), (ProgramFolder() / L"runtime\\fixed").wstring());
  SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr);
}

TEST(RunOnThreadWithStack, ReservesTheGivenStackAndWaits) {
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  DWORD thread = 0;
  const Status status = RunOnThreadWithStack(8388608, [&] {
    GetCurrentThreadStackLimits(&low, &high);
    thread = GetCurrentThreadId();
  });
  ASSERT_FALSE(status) << status->text;
  EXPECT_NE(thread, GetCurrentThreadId());
  EXPECT_EQ(high - low, 8388608u);

  // The program's own threads keep the 1 MiB reservation of its header.
  GetCurrentThreadStackLimits(&low, &high);
  EXPECT_EQ(high - low, 1048576u);
}

TEST(RunOnThreadWithStack, ImpossibleReservationIsAnOsError) {
  bool ran = false;
  const Status status = RunOnThreadWithStack(std::size_t{1} << 46, [&] { ran = true; });
  ASSERT_TRUE(status);
  EXPECT_FALSE(ran);
  ExpectOsErrorForm(status->text, R"(-?\d+)");
}

TEST(RunOnThreadWithStack, WhatTheWorkThrowsReachesTheCaller) {
  EXPECT_THROW(RunOnThreadWithStack(8388608, [] { throw std::runtime_error("abort"); }), std::runtime_error);
}

TEST(LocalDataDirectory, KnownFolderJoinedWithAppId) {
  App app;
  app.context.config = &wine_test::TestConfig();
  const Result<std::filesystem::path> directory = LocalDataDirectory(app);
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(directory)) << std::get<Error>(directory).text;

  wchar_t folder[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder), S_OK);
  EXPECT_EQ(std::get<std::filesystem::path>(directory), std::filesystem::path(folder) / L"ir.corvane.velmora");
  EXPECT_EQ(std::get<std::filesystem::path>(directory).filename(), L"ir.corvane.velmora");
}

TEST(LocalDataDirectory, NoAppIdIsUnknownPath) {
  App app;
  const Result<std::filesystem::path> directory = LocalDataDirectory(app);
  ASSERT_TRUE(std::holds_alternative<Error>(directory));
  EXPECT_EQ(std::get<Error>(directory).text, "unknown path");
}

// The reference pixels are the PNGs of icons/, decoded at build time.
void ExpectPixelsOfPng(const std::optional<Icon>& icon, int size) {
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, size);
  EXPECT_EQ(icon->height, size);
  const auto name = std::to_wstring(size) + L"x" + std::to_wstring(size) + L".rgba";
  const std::vector<std::uint8_t> expected = ReadBytes(ProgramFolder() / name);
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(size * size * 4));
  EXPECT_TRUE(icon->rgba == expected) << "the icon's straight RGBA differs from icons/" << size << "x" << size
                                      << ".png";
}

TEST(DefaultWindowIcon, IsTheApplicationIconAtTheLargeIconSize) {
  ASSERT_EQ(GetSystemMetrics(SM_CXICON), 32);
  ExpectPixelsOfPng(LoadDefaultWindowIcon(), 32);
}

TEST(DefaultWindowIcon, TakesTheImageOfTheRequestedSize) {
  ExpectPixelsOfPng(win32::LoadModuleIcon(GetModuleHandleW(nullptr), 32512, 48, 48), 48);
}

TEST(DefaultWindowIcon, NoneWithoutTheIconGroup) {
  // kernel32 carries no icon group 32512.
  EXPECT_FALSE(win32::LoadModuleIcon(GetModuleHandleW(L"kernel32.dll"), 32512, 32, 32));
}

TEST(DefaultWindowIcon, PixelsSurviveTheIconHandle) {
  const std::optional<Icon> icon = LoadDefaultWindowIcon();
  ASSERT_TRUE(icon);
  HICON handle = win32::CreateIconFromPixels(*icon);
  ASSERT_NE(handle, nullptr);
  const std::optional<Icon> back = win32::IconPixels(handle);
  DestroyIcon(handle);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->rgba == icon->rgba);
  EXPECT_EQ(win32::CreateIconFromPixels(Icon{2, 2, {1, 2, 3}}), nullptr);
}

}  // namespace
}  // namespace velmora::framework
