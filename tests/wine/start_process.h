// Starting a program from a Wine test.
#pragma once

#include <windows.h>

#include <string>

namespace velmora::wine_test {

// CreateProcessW, tried again when Wine lost the new process while it was
// being set up (ERROR_INTERNAL_ERROR: it ended before running a line of its
// own, seen now and then on a loaded machine). Any other failure, and a
// program that started and then failed, is the caller's to judge.
inline BOOL StartProcess(const std::wstring& command, BOOL inherit_handles, DWORD flags, const wchar_t* folder,
                         STARTUPINFOW& startup, PROCESS_INFORMATION& process) {
  constexpr int kTries = 3;
  for (int tried = 1;; ++tried) {
    std::wstring writable = command;  // CreateProcessW may write into it
    if (CreateProcessW(nullptr, writable.data(), nullptr, nullptr, inherit_handles, flags, nullptr, folder, &startup,
                       &process)) {
      return TRUE;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_INTERNAL_ERROR || tried == kTries) {
      SetLastError(error);
      return FALSE;
    }
    Sleep(1000);
  }
}

}  // namespace velmora::wine_test
