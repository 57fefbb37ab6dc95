// Functions of Windows' own DLLs that only some paths need (the updater's
// WinHTTP, trust check, hashing and version resources): loaded from the
// system folder alone, when first used, so that they stay out of the
// program's start.
#pragma once

#include <windows.h>

namespace velmora::framework::win32 {

// `name` of the system DLL `library`, or null when either is missing.
template <class Function>
Function* SystemFunction(const wchar_t* library, const char* name) {
  HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace velmora::framework::win32

// A member named like the system function, of its type, loaded on
// construction: VELMORA_SYSTEM_FUNCTION(L"winhttp.dll", WinHttpOpen);
#define VELMORA_SYSTEM_FUNCTION(library, name) \
  decltype(&::name) name = ::velmora::framework::win32::SystemFunction<decltype(::name)>(library, #name)
