#include "framework/win32/update/verify.h"

#include <bcrypt.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "framework/win32/authenticode.h"
#include "framework/win32/system_library.h"

namespace velmora::framework::update {
namespace {

struct HashAndVersionFunctions {
  VELMORA_SYSTEM_FUNCTION(L"bcrypt.dll", BCryptOpenAlgorithmProvider);
  VELMORA_SYSTEM_FUNCTION(L"bcrypt.dll", BCryptCreateHash);
  VELMORA_SYSTEM_FUNCTION(L"bcrypt.dll", BCryptHashData);
  VELMORA_SYSTEM_FUNCTION(L"bcrypt.dll", BCryptFinishHash);
  VELMORA_SYSTEM_FUNCTION(L"bcrypt.dll", BCryptDestroyHash);
  VELMORA_SYSTEM_FUNCTION(L"bcrypt.dll", BCryptCloseAlgorithmProvider);
  VELMORA_SYSTEM_FUNCTION(L"version.dll", GetFileVersionInfoSizeW);
  VELMORA_SYSTEM_FUNCTION(L"version.dll", GetFileVersionInfoW);
  VELMORA_SYSTEM_FUNCTION(L"version.dll", VerQueryValueW);
  bool complete() const {
    return BCryptOpenAlgorithmProvider && BCryptCreateHash && BCryptHashData && BCryptFinishHash &&
           BCryptDestroyHash && BCryptCloseAlgorithmProvider && GetFileVersionInfoSizeW && GetFileVersionInfoW &&
           VerQueryValueW;
  }
};

// The functions, or null when the system lacks one.
const HashAndVersionFunctions* Api() {
  static const HashAndVersionFunctions functions;
  return functions.complete() ? &functions : nullptr;
}

std::optional<std::array<std::uint8_t, 32>> Sha256(HANDLE file) {
  const HashAndVersionFunctions* api = Api();
  if (api == nullptr || !SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN)) return std::nullopt;
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (api->BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0) return std::nullopt;
  BCRYPT_HASH_HANDLE hash = nullptr;
  std::optional<std::array<std::uint8_t, 32>> digest;
  if (api->BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) >= 0) {
    std::vector<UCHAR> buffer(64 * 1024);
    bool good = true;
    while (good) {
      DWORD read = 0;
      if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) good = false;
      else if (read == 0) break;
      else good = api->BCryptHashData(hash, buffer.data(), read, 0) >= 0;
    }
    std::array<std::uint8_t, 32> value{};
    if (good && api->BCryptFinishHash(hash, value.data(), static_cast<ULONG>(value.size()), 0) >= 0) digest = value;
    api->BCryptDestroyHash(hash);
  }
  api->BCryptCloseAlgorithmProvider(algorithm, 0);
  return digest;
}

std::string Hex(LONG code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
  return text;
}

}  // namespace

std::optional<Version> FileVersion(const wchar_t* path) {
  const HashAndVersionFunctions* api = Api();
  if (api == nullptr) return std::nullopt;
  DWORD ignored = 0;
  const DWORD size = api->GetFileVersionInfoSizeW(path, &ignored);
  if (size == 0) return std::nullopt;
  std::vector<BYTE> data(size);
  if (!api->GetFileVersionInfoW(path, 0, size, data.data())) return std::nullopt;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!api->VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || fixed == nullptr ||
      length < sizeof(VS_FIXEDFILEINFO) || fixed->dwSignature != 0xFEEF04BD) {
    return std::nullopt;
  }
  Version version;
  version.parts = {HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                   LOWORD(fixed->dwFileVersionLS)};
  return version;
}

std::optional<std::string> VerifySetup(HANDLE file, const std::wstring& path, const Feed& feed,
                                       const RunningProgram& running) {
  const std::optional<std::array<std::uint8_t, 32>> digest = Sha256(file);
  if (!digest) return std::string("the setup could not be read");
  if (*digest != feed.sha256) return std::string("the setup's SHA-256 differs from the feed's");

  const framework::win32::Signature signature = framework::win32::CheckSignature(file, path.c_str());
  if (signature.trust != ERROR_SUCCESS) return "Windows does not trust the setup's signature (" + Hex(signature.trust) + ")";
  if (!signature.trusted()) return std::string("the setup's signer certificate could not be read");
  if (std::ranges::find(running.publisher_keys, *signature.signer_key) == running.publisher_keys.end()) {
    return std::string("the setup is signed by another publisher's key");
  }

  const std::optional<Version> version = FileVersion(path.c_str());
  if (!version) return std::string("the setup has no version resource");
  if (*version <= running.version) {
    return "the setup's version " + VersionText(*version) + " is not newer than " + VersionText(running.version);
  }
  if (*version != feed.version) {
    return "the setup's version " + VersionText(*version) + " is not the feed's " + VersionText(feed.version);
  }
  return std::nullopt;
}

}  // namespace velmora::framework::update
