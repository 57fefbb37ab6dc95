// The setup's installer of one release's files as a set. NSIS writes each
// file beside its target as <name>.new; this program then
//   1. flushes each .new file to the disk (FlushFileBuffers: a rename can
//      reach the disk before the data it names, and a power cut then leaves
//      a program of zeros),
//   2. writes the marker install-set.pending, flushed, naming the set,
//   3. moves each target aside (<name> -> <name>.old: Windows lets a loaded
//      program or DLL be renamed, never replaced or deleted) and its .new
//      into place,
//   4. deletes the marker, then every .old file it can (one still loaded
//      stays until the next run).
// A run cut off between 2 and 4 leaves the marker: `finish` (the next setup's
// first step) moves the rest of the set into place, so the program and its
// loader on disk are always one release's. A set is only ever finished,
// never undone: once the marker is written every .new file is whole.
//
// Usage: install-set.exe commit "<folder>" <name>...
//        install-set.exe finish "<folder>"
// Exit status: 0 done; 1 usage; 2 a .new file missing or unflushable (nothing
// moved, no marker); 3 a move failed (the marker stays, to be finished).
// A GUI-subsystem program, so that the setup shows no console window.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace {

constexpr wchar_t kMarker[] = L"install-set.pending";
constexpr int kExitUsage = 1;
constexpr int kExitNotWritten = 2;
constexpr int kExitMoveFailed = 3;
constexpr DWORD kMoveFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A virus scanner or indexer opens a file just written for a moment, and a
// rename or an open for writing is refused meanwhile: such a refusal is tried
// again for about ten seconds, any other failure is final.
template <typename Step>
bool Retrying(Step step) {
  for (DWORD wait : {50, 100, 200, 400, 800, 1600, 3200, 3200}) {
    if (step()) return true;
    const DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED && error != ERROR_LOCK_VIOLATION) {
      return false;
    }
    Sleep(wait);
  }
  return step();
}

bool Flush(const std::wstring& path) {
  return Retrying([&] {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool flushed = FlushFileBuffers(file) != 0;
    const DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(flushed ? ERROR_SUCCESS : error);
    return flushed;
  });
}

// The marker holds the set's names, one per line, in UTF-16.
bool WriteMarker(const std::wstring& folder, const std::vector<std::wstring>& names) {
  std::wstring text;
  for (const std::wstring& name : names) text += name + L"\n";
  HANDLE file = CreateFileW((folder + L"\\" + kMarker).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  DWORD written = 0;
  const bool ok = WriteFile(file, text.data(), size, &written, nullptr) && written == size && FlushFileBuffers(file);
  CloseHandle(file);
  return ok;
}

std::vector<std::wstring> ReadMarker(const std::wstring& folder) {
  std::vector<std::wstring> names;
  HANDLE file = CreateFileW((folder + L"\\" + kMarker).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return names;
  std::wstring text(4096, L'\0');
  DWORD read = 0;
  ReadFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &read, nullptr);
  CloseHandle(file);
  text.resize(read / sizeof(wchar_t));
  std::wstring name;
  for (wchar_t c : text) {
    if (c != L'\n') {
      name += c;
      continue;
    }
    // A name is a plain file name in the folder, never a path.
    if (!name.empty() && name.find_first_of(L"\\/:") == std::wstring::npos && name != L"." && name != L"..")
      names.push_back(name);
    name.clear();
  }
  return names;
}

// Moves `target` out of the way: to <target>.old, or, when an earlier
// .old is still loaded and cannot be replaced, to <target>.1.old and on.
bool MoveAside(const std::wstring& target) {
  return Retrying([&] {
    if (MoveFileExW(target.c_str(), (target + L".old").c_str(), kMoveFlags)) return true;
    for (wchar_t n = L'1'; n <= L'9'; ++n) {
      if (MoveFileExW(target.c_str(), (target + L"." + n + L".old").c_str(), kMoveFlags)) return true;
    }
    return false;
  });
}

// <name>.new into place; done already when there is no .new (a set being
// finished) and the target is there.
bool Place(const std::wstring& folder, const std::wstring& name) {
  const std::wstring target = folder + L"\\" + name;
  const std::wstring fresh = target + L".new";
  if (!Exists(fresh)) return Exists(target);
  if (Exists(target) && !MoveAside(target)) return false;
  return Retrying([&] { return MoveFileExW(fresh.c_str(), target.c_str(), kMoveFlags) != 0; });
}

// Every *.old file of the folder that can go now (a loaded one cannot).
void DeleteOldFiles(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*.old").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((folder + L"\\" + found.cFileName).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

int PlaceAll(const std::wstring& folder, const std::vector<std::wstring>& names) {
  for (const std::wstring& name : names) {
    if (!Place(folder, name)) return kExitMoveFailed;
  }
  if (!DeleteFileW((folder + L"\\" + kMarker).c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
    return kExitMoveFailed;
  DeleteOldFiles(folder);
  return 0;
}

int Commit(const std::wstring& folder, const std::vector<std::wstring>& names) {
  for (const std::wstring& name : names) {
    if (!Flush(folder + L"\\" + name + L".new")) return kExitNotWritten;
  }
  if (!WriteMarker(folder, names)) return kExitNotWritten;
  return PlaceAll(folder, names);
}

int Finish(const std::wstring& folder) {
  if (!Exists(folder + L"\\" + kMarker)) {
    DeleteOldFiles(folder);
    return 0;
  }
  return PlaceAll(folder, ReadMarker(folder));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args == nullptr || count < 3 || args[2][0] == L'\0') return kExitUsage;
  const std::wstring command = args[1];
  const std::wstring folder = args[2];
  std::vector<std::wstring> names(args + 3, args + count);
  LocalFree(args);
  if (command == L"finish" && names.empty()) return Finish(folder);
  if (command == L"commit" && !names.empty()) return Commit(folder, names);
  return kExitUsage;
}
