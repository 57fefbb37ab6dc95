// Windows' Authenticode trust check of one program file and the certificate
// of its signer, shared by the program's updater and the setup's signer
// check.
#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <string>

namespace velmora::framework::win32 {

// SHA-256 of a certificate's SubjectPublicKeyInfo, DER-encoded: the key
// itself, whoever issued the certificate and whatever name it carries.
using KeyDigest = std::array<BYTE, 32>;

struct Signature {
  LONG trust = 0;                     // WinVerifyTrust's result (ERROR_SUCCESS: trusted)
  std::wstring signer_name;           // the signer certificate's common name
  std::optional<KeyDigest> signer_key;  // its public key's digest
  std::optional<KeyDigest> root_key;    // the digest of the key at the top of the validated chain
  bool microsoft_root = false;        // the chain ends in one of Microsoft's own product roots
  bool trusted() const { return trust == ERROR_SUCCESS && signer_key.has_value(); }
};

// Runs the system's trust check (the whole certificate chain, revocation as
// the system's policy does it) on `file`, open at `path`, and reads the
// signer from the leaf certificate that the check itself validated. The
// signer is left empty unless the file is trusted.
Signature CheckSignature(HANDLE file, const wchar_t* path);

}  // namespace velmora::framework::win32
