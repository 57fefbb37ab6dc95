// Windows' Authenticode trust check of one program file and the certificate
// of its signer, shared by the program's updater and the setup's signer
// check.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace velmora::framework::win32 {

struct Signature {
  LONG trust = 0;                     // WinVerifyTrust's result (ERROR_SUCCESS: trusted)
  std::wstring signer_name;           // the signer certificate's common name
  std::vector<BYTE> signer_subject;   // its whole subject name, DER-encoded
  bool trusted() const { return trust == ERROR_SUCCESS && !signer_subject.empty(); }
};

// Runs the system's trust check (the whole certificate chain, revocation as
// the system's policy does it) on `file`, open at `path`, and reads the
// signer from the leaf certificate that the check itself validated. The
// signer is left empty unless the file is trusted.
Signature CheckSignature(HANDLE file, const wchar_t* path);

// Whether two signers' subject names are the same name.
bool SameSigner(const std::vector<BYTE>& a, const std::vector<BYTE>& b);

}  // namespace velmora::framework::win32
