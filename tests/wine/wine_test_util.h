// Small helpers shared by the Wine tests.
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/config.h"

namespace velmora::wine_test {

// The folder of the running test program, where the helper programs and the
// reference files are built.
inline std::filesystem::path ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return std::filesystem::path(path).parent_path();
}

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline bool HasDisplay() { return GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) > 0; }

// The configuration fields the window layer reads.
inline const ShellConfig& TestConfig() {
  static const ShellConfig config{.display_name = "Velmora", .version = "1.0.0", .app_id = "ir.corvane.velmora"};
  return config;
}

}  // namespace velmora::wine_test
