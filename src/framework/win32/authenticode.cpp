#include "framework/win32/authenticode.h"

#include <bcrypt.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include "framework/win32/system_library.h"

namespace velmora::framework::win32 {
namespace {

struct TrustFunctions {
  VELMORA_SYSTEM_FUNCTION(L"wintrust.dll", WinVerifyTrust);
  VELMORA_SYSTEM_FUNCTION(L"wintrust.dll", WTHelperProvDataFromStateData);
  VELMORA_SYSTEM_FUNCTION(L"wintrust.dll", WTHelperGetProvSignerFromChain);
  VELMORA_SYSTEM_FUNCTION(L"wintrust.dll", WTHelperGetProvCertFromChain);
  VELMORA_SYSTEM_FUNCTION(L"crypt32.dll", CertGetNameStringW);
  VELMORA_SYSTEM_FUNCTION(L"crypt32.dll", CryptEncodeObjectEx);
  VELMORA_SYSTEM_FUNCTION(L"crypt32.dll", CryptHashCertificate2);
  VELMORA_SYSTEM_FUNCTION(L"crypt32.dll", CertVerifyCertificateChainPolicy);
  bool complete() const {
    return WinVerifyTrust && WTHelperProvDataFromStateData && WTHelperGetProvSignerFromChain &&
           WTHelperGetProvCertFromChain && CertGetNameStringW && CryptEncodeObjectEx && CryptHashCertificate2 &&
           CertVerifyCertificateChainPolicy;
  }
};

// The functions, or null when the system lacks one.
const TrustFunctions* Trust() {
  static const TrustFunctions functions;
  return functions.complete() ? &functions : nullptr;
}

// The certificate's common name ("" when it has none).
std::wstring CommonName(const TrustFunctions& api, PCCERT_CONTEXT certificate) {
  auto* oid = const_cast<char*>(szOID_COMMON_NAME);
  const DWORD size = api.CertGetNameStringW(certificate, CERT_NAME_ATTR_TYPE, 0, oid, nullptr, 0);
  if (size <= 1) return {};
  std::wstring name(size, L'\0');
  api.CertGetNameStringW(certificate, CERT_NAME_ATTR_TYPE, 0, oid, name.data(), size);
  name.resize(size - 1);
  return name;
}

// The digest of the certificate's public key as the certificate encodes it
// (SubjectPublicKeyInfo, DER): the same bytes that `openssl x509 -pubkey`
// prints, so a release's build can compute it from its signing certificate.
std::optional<KeyDigest> PublicKeyDigest(const TrustFunctions& api, PCCERT_CONTEXT certificate) {
  BYTE* encoded = nullptr;
  DWORD size = 0;
  if (!api.CryptEncodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, &certificate->pCertInfo->SubjectPublicKeyInfo,
                               CRYPT_ENCODE_ALLOC_FLAG, nullptr, &encoded, &size)) {
    return std::nullopt;
  }
  KeyDigest digest{};
  DWORD digest_size = static_cast<DWORD>(digest.size());
  const bool hashed = api.CryptHashCertificate2(BCRYPT_SHA256_ALGORITHM, 0, nullptr, encoded, size, digest.data(),
                                                &digest_size) &&
                      digest_size == digest.size();
  LocalFree(encoded);
  if (!hashed) return std::nullopt;
  return digest;
}

// Whether the chain the trust check built ends in a root that Windows knows
// as Microsoft's own (its product roots, not the test or application roots).
bool EndsInMicrosoftRoot(const TrustFunctions& api, PCCERT_CHAIN_CONTEXT chain) {
  CERT_CHAIN_POLICY_PARA para{};
  para.cbSize = sizeof(para);
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof(status);
  return api.CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_MICROSOFT_ROOT, chain, &para, &status) &&
         status.dwError == ERROR_SUCCESS;
}

// The certificate at the top of the chain's first simple chain.
PCCERT_CONTEXT ChainTop(PCCERT_CHAIN_CONTEXT chain) {
  if (chain == nullptr || chain->cChain == 0 || chain->rgpChain[0] == nullptr) return nullptr;
  const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
  if (simple->cElement == 0 || simple->rgpElement[simple->cElement - 1] == nullptr) return nullptr;
  return simple->rgpElement[simple->cElement - 1]->pCertContext;
}

}  // namespace

Signature CheckSignature(HANDLE file, const wchar_t* path) {
  Signature signature;
  signature.trust = static_cast<LONG>(TRUST_E_PROVIDER_UNKNOWN);
  const TrustFunctions* api = Trust();
  if (api == nullptr) return signature;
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

  signature.trust = api->WinVerifyTrust(no_user_interface, &action, &trust);
  if (signature.trust == ERROR_SUCCESS) {
    CRYPT_PROVIDER_DATA* provider = api->WTHelperProvDataFromStateData(trust.hWVTStateData);
    CRYPT_PROVIDER_SGNR* signer =
        provider != nullptr ? api->WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    CRYPT_PROVIDER_CERT* leaf = signer != nullptr ? api->WTHelperGetProvCertFromChain(signer, 0) : nullptr;
    if (leaf != nullptr && leaf->pCert != nullptr && leaf->pCert->pCertInfo != nullptr) {
      signature.signer_name = CommonName(*api, leaf->pCert);
      signature.signer_key = PublicKeyDigest(*api, leaf->pCert);
      PCCERT_CONTEXT top = ChainTop(signer->pChainContext);
      if (top != nullptr && top->pCertInfo != nullptr) {
        signature.root_key = PublicKeyDigest(*api, top);
        signature.microsoft_root = EndsInMicrosoftRoot(*api, signer->pChainContext);
      }
    }
  }
  trust.dwStateAction = WTD_STATEACTION_CLOSE;
  api->WinVerifyTrust(no_user_interface, &action, &trust);
  return signature;
}

}  // namespace velmora::framework::win32
