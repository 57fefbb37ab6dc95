// The path a verified setup is checked and started by: the one Windows
// resolves from the file's handle, whatever spelling of its folder opened
// it (here an 8.3 short name, as in a profile moved from an older system).
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

#include "framework/win32/update/folder_links.h"

namespace velmora::framework::update {
namespace {

struct OpenFile {
  explicit OpenFile(const std::wstring& path)
      : handle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr)) {}
  ~OpenFile() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  HANDLE handle;
};

TEST(UpdateFolderLinks, AFilesFinalPathIsOneSpellingWhicheverPathOpenedIt) {
  wchar_t temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  const std::filesystem::path folder = std::filesystem::path(temp) / L"velmora update folder with a long name";
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder);
  const std::wstring long_path = (folder / L"setup.exe").wstring();
  HANDLE file = CreateFileW(long_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  wchar_t short_folder[MAX_PATH];
  const DWORD length = GetShortPathNameW(folder.c_str(), short_folder, MAX_PATH);
  ASSERT_GT(length, 0u);
  const std::wstring short_path = std::wstring(short_folder, length) + L"\\setup.exe";
  ASSERT_EQ(short_path.find(L"with a long name"), std::wstring::npos) << "no short name to open it by";

  {
    OpenFile by_long(long_path);
    OpenFile by_short(short_path);
    ASSERT_NE(by_long.handle, INVALID_HANDLE_VALUE);
    ASSERT_NE(by_short.handle, INVALID_HANDLE_VALUE) << "the short spelling opens nothing";
    const std::optional<std::wstring> from_long = FinalPathOf(by_long.handle);
    const std::optional<std::wstring> from_short = FinalPathOf(by_short.handle);
    ASSERT_TRUE(from_long && from_short);
    EXPECT_EQ(*from_short, *from_long) << "one file, two spellings";
    EXPECT_EQ(CompareStringOrdinal(from_long->c_str(), -1, long_path.c_str(), -1, TRUE), CSTR_EQUAL)
        << "the long names, without the \\\\?\\ prefix: " << std::filesystem::path(*from_long).string();
    // And that path, used again, leads to the same file.
    OpenFile again(*from_short);
    EXPECT_EQ(FinalPathOf(again.handle), from_long);
  }
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
}  // namespace velmora::framework::update
