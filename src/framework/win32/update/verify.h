// The checks a downloaded setup passes before the program may run it, in
// order: the feed's SHA-256, Windows' Authenticode trust check, the same
// publisher as the running program, and a signed version newer than the
// running program's (and the one the feed named).
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/win32/update/feed.h"

namespace velmora::framework::update {

// The running program, as its own file says.
struct RunningProgram {
  std::vector<BYTE> signer_subject;  // its Authenticode signer
  Version version;                   // its version resource's file version
};

// The fixed file version of the version resource in the file at `path`.
std::optional<Version> FileVersion(const wchar_t* path);

// Checks the setup held open at `path` (no one may write or delete it
// meanwhile). Returns a one-line reason for refusing it, or nullopt.
std::optional<std::string> VerifySetup(HANDLE file, const std::wstring& path, const Feed& feed,
                                       const RunningProgram& running);

}  // namespace velmora::framework::update
