// The application's local data directory: the per-user, non-roaming
// application-data known folder joined with the app id.
#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include "framework/framework.h"
#include "framework/win32/app.h"

namespace velmora::framework {

Result<std::filesystem::path> LocalDataDirectory(App& app) {
  const Error unknown{"unknown path"};
  if (app.context.config == nullptr || app.context.config->app_id.empty()) return unknown;
  wchar_t* folder = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder);
  if (FAILED(result) || folder == nullptr || *folder == L'\0') {
    CoTaskMemFree(folder);
    return unknown;
  }
  std::filesystem::path directory(folder);
  CoTaskMemFree(folder);
  // The app id is ASCII by construction; as one path component.
  directory /= std::filesystem::path(std::u8string(app.context.config->app_id.begin(),
                                                   app.context.config->app_id.end()));
  return directory;
}

}  // namespace velmora::framework
