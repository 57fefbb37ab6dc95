#include "framework/win32/authenticode.h"

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

namespace velmora::framework::win32 {
namespace {

// The certificate's common name ("" when it has none).
std::wstring CommonName(PCCERT_CONTEXT certificate) {
  auto* oid = const_cast<char*>(szOID_COMMON_NAME);
  const DWORD size = CertGetNameStringW(certificate, CERT_NAME_ATTR_TYPE, 0, oid, nullptr, 0);
  if (size <= 1) return {};
  std::wstring name(size, L'\0');
  CertGetNameStringW(certificate, CERT_NAME_ATTR_TYPE, 0, oid, name.data(), size);
  name.resize(size - 1);
  return name;
}

}  // namespace

Signature CheckSignature(HANDLE file, const wchar_t* path) {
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

  Signature signature;
  signature.trust = WinVerifyTrust(no_user_interface, &action, &trust);
  if (signature.trust == ERROR_SUCCESS) {
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(trust.hWVTStateData);
    CRYPT_PROVIDER_SGNR* signer =
        provider != nullptr ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    CRYPT_PROVIDER_CERT* leaf = signer != nullptr ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
    if (leaf != nullptr && leaf->pCert != nullptr && leaf->pCert->pCertInfo != nullptr) {
      signature.signer_name = CommonName(leaf->pCert);
      const CERT_NAME_BLOB& subject = leaf->pCert->pCertInfo->Subject;
      signature.signer_subject.assign(subject.pbData, subject.pbData + subject.cbData);
    }
  }
  trust.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(no_user_interface, &action, &trust);
  return signature;
}

bool SameSigner(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
  if (a.empty() || b.empty()) return false;
  CERT_NAME_BLOB first{static_cast<DWORD>(a.size()), const_cast<BYTE*>(a.data())};
  CERT_NAME_BLOB second{static_cast<DWORD>(b.size()), const_cast<BYTE*>(b.data())};
  return CertCompareCertificateName(X509_ASN_ENCODING, &first, &second) != FALSE;
}

}  // namespace velmora::framework::win32
