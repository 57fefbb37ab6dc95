// OpenExternal under Wine: the text reaches the handler registered for its
// scheme exactly, and a refusal becomes "{message} (os error {code})".
// Runs without a display: Wine shows a blocking dialog for an unregistered
// scheme when it has one.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "framework/framework.h"
#include "framework/win32/text.h"
#include "wine_test_util.h"

namespace velmora::framework {
namespace {

using namespace std::chrono_literals;

// Wine 8 reads URL handlers from HKLM only (not HKCU\Software\Classes).
void RegisterRecorder(const std::wstring& scheme, const std::filesystem::path& record) {
  const std::wstring recorder = (wine_test::ProgramFolder() / L"velmora-test-recorder.exe").wstring();
  const std::wstring command = L"\"" + recorder + L"\" \"" + record.wstring() + L"\" \"%1\"";
  const std::wstring root = L"Software\\Classes\\" + scheme;
  const std::wstring description = L"URL:" + scheme;
  auto set = [](const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), name, REG_SZ, value.c_str(),
                              static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  };
  set(root, nullptr, description);
  set(root, L"URL Protocol", L"");
  set(root + L"\\shell\\open\\command", nullptr, command);
}

// Waits for the record to appear with something in it: under load a read
// right after the file appeared has come back empty once.
std::wstring WaitForRecord(const std::filesystem::path& record) {
  std::vector<std::uint8_t> bytes;
  for (auto waited = 0ms; waited < 30s; waited += 50ms) {
    if (std::filesystem::exists(record)) bytes = wine_test::ReadBytes(record);
    if (!bytes.empty()) break;
    std::this_thread::sleep_for(50ms);
  }
  return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

TEST(OpenExternal, HandsTheExactTextToTheSchemesHandler) {
  const struct {
    const wchar_t* scheme;
    const char* text;
  } cases[] = {
      {L"mailto", "mailto:someone@example.com?subject=Hello%20there&body=%D8%B3%D9%84%D8%A7%D9%85"},
      {L"tel", "tel:+98-21-1234-5678"},
      {L"https",
       "https://accounts.google.com/o/oauth2/v2/auth?client_id=velmora&redirect_uri=https%3A%2F%2Fapp.velmora.ir%"
       "2Fauth&response_type=code&scope=openid%20email"},
  };
  wchar_t temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.text);
    const std::filesystem::path record = std::filesystem::path(temp) / (std::wstring(entry.scheme) + L"-record.txt");
    std::filesystem::remove(record);
    RegisterRecorder(entry.scheme, record);
    const Status status = OpenExternal(entry.text);
    ASSERT_FALSE(status) << status->text;
    EXPECT_EQ(WaitForRecord(record), win32::Utf8ToUtf16(entry.text));
  }
}

TEST(OpenExternal, RefusalIsTheSystemMessageAndCode) {
  ASSERT_FALSE(wine_test::HasDisplay()) << "run without DISPLAY: Wine would show a blocking dialog";
  const Status status = OpenExternal("velmora-test-unregistered:nothing");
  ASSERT_TRUE(status);
  EXPECT_TRUE(std::regex_match(status->text, std::regex(R"([^\r\n]*\S \(os error -?\d+\))"))) << status->text;

  const Status nul = OpenExternal(std::string_view("https://example.com/\0x", 22));
  ASSERT_TRUE(nul);
  EXPECT_EQ(nul->text, win32::OsErrorText(ERROR_INVALID_PARAMETER));
}

}  // namespace
}  // namespace velmora::framework
