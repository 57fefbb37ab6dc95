// The setup's check of a downloaded program before it runs it: Windows'
// own Authenticode trust check (the whole certificate chain, revocation as
// the system's policy does it), a chain that ends in one of Microsoft's own
// roots (any CA that Windows or an enterprise trusts can issue a certificate
// named "Microsoft Corporation"), and the signer's name, read from the leaf
// certificate that the trust check itself validated.
//
// A test build may name one more root, by the SHA-256 of its public key
// (VELMORA_TEST_ROOT_KEY, from a header the test build writes): its
// throwaway CA stands in for Microsoft's. A release never defines it.
//
// Usage: signer-check.exe "<signer's common name>" "<file>"
// Exit status: 0 when the file is signed by that signer and Windows trusts
// the signature, else one of the small codes below (an HRESULT would not
// survive a caller that keeps only the low byte). One line on standard
// output, where there is one, gives the trust check's own result (such as
// 0x800B0100, TRUST_E_NOSIGNATURE), the signer's name and the root's key
// digest.
// A GUI-subsystem program, so that the setup shows no console window.
#include <windows.h>
#include <shellapi.h>

#include <optional>
#include <string>

#include "framework/win32/authenticode.h"

#ifdef VELMORA_TEST_ROOT_KEY_HEADER
#include VELMORA_TEST_ROOT_KEY_HEADER
#endif

namespace {

constexpr int kExitUsage = 1;
constexpr int kExitUnreadable = 2;
constexpr int kExitNotTrusted = 3;
constexpr int kExitOtherSigner = 4;
constexpr int kExitNoSignerCertificate = 5;
constexpr int kExitNotMicrosoftRoot = 6;

std::wstring Hex(const std::optional<velmora::framework::win32::KeyDigest>& digest) {
  if (!digest) return L"-";
  std::wstring text;
  for (BYTE byte : *digest) {
    text += L"0123456789abcdef"[byte >> 4];
    text += L"0123456789abcdef"[byte & 15];
  }
  return text;
}

bool RootAccepted(const velmora::framework::win32::Signature& signature) {
  if (signature.microsoft_root) return true;
#ifdef VELMORA_TEST_ROOT_KEY
  return Hex(signature.root_key) == L"" VELMORA_TEST_ROOT_KEY;
#else
  return false;
#endif
}

void Report(LONG trust_result, const std::wstring& signer, const std::wstring& root) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  wchar_t code[16];
  wsprintfW(code, L"0x%08X", static_cast<unsigned>(trust_result));
  const std::wstring line = L"trust " + std::wstring(code) + L" signer \"" + signer + L"\" root " + root + L"\n";
  const int size = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), text.data(), size, nullptr, nullptr);
  DWORD written = 0;
  WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

int Check(const wchar_t* expected_signer, const wchar_t* path) {
  // Held open without write sharing, so the file cannot change while it is checked.
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kExitUnreadable;
  const velmora::framework::win32::Signature signature = velmora::framework::win32::CheckSignature(file, path);
  CloseHandle(file);
  Report(signature.trust, signature.signer_name,
         signature.microsoft_root ? L"microsoft" : Hex(signature.root_key));
  if (signature.trust != ERROR_SUCCESS) return kExitNotTrusted;
  if (!signature.trusted()) return kExitNoSignerCertificate;
  if (signature.signer_name != expected_signer) return kExitOtherSigner;
  return RootAccepted(signature) ? 0 : kExitNotMicrosoftRoot;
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
