// The checks a downloaded setup passes before the program may run it, in
// order: the feed's SHA-256, Windows' Authenticode trust check, a signer's
// key that is one of the publisher's keys this build carries, and a signed
// version newer than the running program's (and the one the feed named).
#pragma once

#include <windows.h>

#include <optional>
#include <span>
#include <string>

#include "framework/win32/authenticode.h"
#include "framework/win32/update/feed.h"

namespace velmora::framework::update {

// The running program: what it was built to accept, and what it is.
struct RunningProgram {
  std::span<const win32::KeyDigest> publisher_keys;  // the keys a setup may be signed with
  Version version;                                   // its version resource's file version
};

// The fixed file version of the version resource in the file at `path`.
std::optional<Version> FileVersion(const wchar_t* path);

// Checks the setup held open at `path` (no one may write or delete it
// meanwhile). Returns a one-line reason for refusing it, or nullopt.
std::optional<std::string> VerifySetup(HANDLE file, const std::wstring& path, const Feed& feed,
                                       const RunningProgram& running);

}  // namespace velmora::framework::update
