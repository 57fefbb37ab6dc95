// UTS #46 ToASCII on Windows: the ICU that ships with Windows 10 and later
// (icu.dll from version 1903, icuuc.dll before it), loaded at run time, and
// where neither exists (Wine, older systems) the system's IdnToAscii.
//
// The ICU declarations below are written from ICU4C's C API reference
// (unicode/uidna.h, unicode/utypes.h); Windows' ICU exports the C API
// without version suffixes.
#include <windows.h>

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "url/domain_to_ascii.h"

namespace velmora::url {

namespace {

// --- ICU C API, as documented --------------------------------------------

struct UIDNA;                // opaque
using UErrorCode = int;      // enum UErrorCode; failures are > 0
constexpr UErrorCode kIcuZeroError = 0;         // U_ZERO_ERROR
constexpr UErrorCode kIcuBufferOverflow = 15;   // U_BUFFER_OVERFLOW_ERROR

struct UIDNAInfo {
  std::int16_t size;                     // sizeof(UIDNAInfo), set by the caller
  std::int8_t is_transitional_different;  // UBool
  std::int8_t reserved_b3;               // UBool
  std::uint32_t errors;                  // UIDNA_ERROR_... bits
  std::int32_t reserved_i2;
  std::int32_t reserved_i3;
};

// Options of uidna_openUTS46.
constexpr std::uint32_t kIdnaCheckBidi = 4;                 // UIDNA_CHECK_BIDI
constexpr std::uint32_t kIdnaCheckContextJ = 8;             // UIDNA_CHECK_CONTEXTJ
constexpr std::uint32_t kIdnaNontransitionalToAscii = 0x10;  // UIDNA_NONTRANSITIONAL_TO_ASCII

// Error bits that belong to CheckHyphens and VerifyDnsLength, both false in
// the URL Standard; ICU always reports them.
constexpr std::uint32_t kIgnoredErrors = 0x01    // UIDNA_ERROR_EMPTY_LABEL
                                         | 0x02  // UIDNA_ERROR_LABEL_TOO_LONG
                                         | 0x04  // UIDNA_ERROR_DOMAIN_NAME_TOO_LONG
                                         | 0x08  // UIDNA_ERROR_LEADING_HYPHEN
                                         | 0x10  // UIDNA_ERROR_TRAILING_HYPHEN
                                         | 0x20;  // UIDNA_ERROR_HYPHEN_3_4

using OpenUts46Function = UIDNA* (*)(std::uint32_t options, UErrorCode* status);
using NameToAsciiUtf8Function = std::int32_t (*)(const UIDNA* idna, const char* name,
                                                 std::int32_t length, char* dest,
                                                 std::int32_t capacity, UIDNAInfo* info,
                                                 UErrorCode* status);

struct SystemIcu {
  const UIDNA* processor = nullptr;
  NameToAsciiUtf8Function name_to_ascii = nullptr;
};

template <class Function>
Function Lookup(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Loaded once, from the system folder only, and kept for the process.
const SystemIcu& LoadSystemIcu() {
  static const SystemIcu icu = [] {
    SystemIcu loaded;
    for (const wchar_t* name : {L"icu.dll", L"icuuc.dll"}) {
      HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
      if (module == nullptr) continue;
      const auto open = Lookup<OpenUts46Function>(module, "uidna_openUTS46");
      const auto to_ascii = Lookup<NameToAsciiUtf8Function>(module, "uidna_nameToASCII_UTF8");
      UErrorCode status = kIcuZeroError;
      const UIDNA* processor =
          open != nullptr && to_ascii != nullptr
              ? open(kIdnaCheckBidi | kIdnaCheckContextJ | kIdnaNontransitionalToAscii, &status)
              : nullptr;
      if (processor != nullptr && status <= kIcuZeroError) {
        loaded = {processor, to_ascii};
        break;
      }
      FreeLibrary(module);
    }
    return loaded;
  }();
  return icu;
}

bool IcuToAscii(const SystemIcu& icu, std::string_view domain, std::string& out) {
  if (domain.size() > INT32_MAX / 4) return false;
  const std::size_t start = out.size();
  std::size_t capacity = domain.size() * 2 + 16;
  for (int attempt = 0; attempt < 2; ++attempt) {
    out.resize(start + capacity);
    UErrorCode status = kIcuZeroError;
    UIDNAInfo info{static_cast<std::int16_t>(sizeof(UIDNAInfo)), 0, 0, 0, 0, 0};
    const std::int32_t length = icu.name_to_ascii(
        icu.processor, domain.data(), static_cast<std::int32_t>(domain.size()),
        out.data() + start, static_cast<std::int32_t>(capacity), &info, &status);
    if (status == kIcuBufferOverflow && length > 0) {
      capacity = static_cast<std::size_t>(length);
      continue;
    }
    if (status > kIcuZeroError || (info.errors & ~kIgnoredErrors) != 0) return false;
    out.resize(start + static_cast<std::size_t>(length));
    return true;
  }
  return false;
}

// --- IdnToAscii fallback -----------------------------------------------------

std::wstring Utf16(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

bool IsLabelSeparator(wchar_t c) {
  // UTS #46 maps these full stops to "."; IdnToAscii would reject an empty
  // label, so labels are converted one at a time.
  return c == L'.' || c == 0x3002 || c == 0xFF0E || c == 0xFF61;
}

// IdnToAscii follows IDNA2003 and checks the DNS length limits, so it is
// asked only about labels that need it: ASCII labels are lower-cased here
// as UTS #46 maps them.
bool IdnLabelToAscii(std::wstring_view label, std::string& out) {
  bool ascii = true;
  for (wchar_t c : label) ascii = ascii && c < 0x80;
  if (ascii) {
    for (wchar_t c : label) {
      out.push_back(static_cast<char>(c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c));
    }
    return true;
  }
  const int size = static_cast<int>(label.size());
  wchar_t buffer[256];
  const int length = IdnToAscii(IDN_ALLOW_UNASSIGNED, label.data(), size, buffer, 256);
  if (length <= 0) return false;
  for (int i = 0; i < length; ++i) {
    if (buffer[i] >= 0x80) return false;
    out.push_back(static_cast<char>(buffer[i]));
  }
  return true;
}

bool SystemIdnToAscii(std::string_view domain, std::string& out) {
  const std::wstring wide = Utf16(domain);
  if (wide.empty()) return false;
  std::size_t label_start = 0;
  for (std::size_t i = 0; i <= wide.size(); ++i) {
    if (i < wide.size() && !IsLabelSeparator(wide[i])) continue;
    const std::wstring_view label(wide.data() + label_start, i - label_start);
    if (!label.empty() && !IdnLabelToAscii(label, out)) return false;
    if (i < wide.size()) out.push_back('.');
    label_start = i + 1;
  }
  return true;
}

}  // namespace

bool UnicodeToAscii(std::string_view domain, std::string& out) {
  const SystemIcu& icu = LoadSystemIcu();
  if (icu.processor != nullptr) return IcuToAscii(icu, domain, out);
  return SystemIdnToAscii(domain, out);
}

}  // namespace velmora::url
