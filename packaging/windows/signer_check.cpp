// The setup's check of a downloaded program before it runs it: Windows'
// own Authenticode trust check (the whole certificate chain, revocation as
// the system's policy does it) and the signer's name, read from the leaf
// certificate that the trust check itself validated.
//
// Usage: signer-check.exe "<signer's common name>" "<file>"
// Exit status: 0 when the file is signed by that signer and Windows trusts
// the signature, else one of the small codes below (an HRESULT would not
// survive a caller that keeps only the low byte). One line on standard
// output, where there is one, gives the trust check's own result (such as
// 0x800B0100, TRUST_E_NOSIGNATURE) and the signer's name.
// A GUI-subsystem program, so that the setup shows no console window.
#include <windows.h>
#include <shellapi.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <string>

namespace {

constexpr int kExitUsage = 1;
constexpr int kExitUnreadable = 2;
constexpr int kExitNotTrusted = 3;
constexpr int kExitOtherSigner = 4;
constexpr int kExitNoSignerCertificate = 5;

void Report(LONG trust_result, const std::wstring& signer) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  wchar_t code[16];
  wsprintfW(code, L"0x%08X", static_cast<unsigned>(trust_result));
  const std::wstring line = L"trust " + std::wstring(code) + L" signer \"" + signer + L"\"\n";
  const int size = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), text.data(), size, nullptr, nullptr);
  DWORD written = 0;
  WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// The signer certificate's common name ("" when it has none).
std::wstring CommonName(PCCERT_CONTEXT certificate) {
  auto* oid = const_cast<char*>(szOID_COMMON_NAME);
  const DWORD size = CertGetNameStringW(certificate, CERT_NAME_ATTR_TYPE, 0, oid, nullptr, 0);
  if (size <= 1) return {};
  std::wstring name(size, L'\0');
  CertGetNameStringW(certificate, CERT_NAME_ATTR_TYPE, 0, oid, name.data(), size);
  name.resize(size - 1);
  return name;
}

int Check(const wchar_t* expected_signer, const wchar_t* path) {
  // Held open without write sharing, so the file cannot change while it is checked.
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kExitUnreadable;

  WINTRUST_FILE_INFO file_info{};
  file_info.cbStruct = sizeof(file_info);
  file_info.pcwszFilePath = path;
  file_info.hFile = file;
  WINTRUST_DATA trust{};
  trust.cbStruct = sizeof(trust);
  trust.dwUIChoice = WTD_UI_NONE;
  trust.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
  trust.dwUnionChoice = WTD_CHOICE_FILE;
  trust.pFile = &file_info;
  trust.dwStateAction = WTD_STATEACTION_VERIFY;
  trust.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  auto* no_user_interface = static_cast<HWND>(INVALID_HANDLE_VALUE);
  const LONG trusted = WinVerifyTrust(no_user_interface, &action, &trust);

  int result = kExitNotTrusted;
  std::wstring signer_name;
  if (trusted == ERROR_SUCCESS) {
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(trust.hWVTStateData);
    CRYPT_PROVIDER_SGNR* signer =
        provider != nullptr ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    CRYPT_PROVIDER_CERT* leaf = signer != nullptr ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
    if (leaf == nullptr || leaf->pCert == nullptr) {
      result = kExitNoSignerCertificate;
    } else {
      signer_name = CommonName(leaf->pCert);
      result = signer_name == expected_signer ? 0 : kExitOtherSigner;
    }
  }
  Report(trusted, signer_name);
  trust.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(no_user_interface, &action, &trust);
  CloseHandle(file);
  return result;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args == nullptr || count != 3 || args[1][0] == L'\0' || args[2][0] == L'\0') return kExitUsage;
  const int result = Check(args[1], args[2]);
  LocalFree(args);
  return result;
}
