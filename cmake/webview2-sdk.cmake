# Microsoft's WebView2 SDK, restored from NuGet by scripts/restore-webview2-sdk.sh
# (pinned version and SHA-512 there). Defines:
#   velmora_webview2_sdk       interface target: the SDK's WebView2.h
#   velmora_webview2_loader    the loader's import library (WebView2Loader.dll)
#   VELMORA_WEBVIEW2_LOADER_DLL  the loader DLL that ships beside the program
#   VELMORA_WEBVIEW2_SDK_LICENSE Microsoft's licence text of the SDK package
set(VELMORA_WEBVIEW2_SDK_DIR "" CACHE PATH
    "Restored Microsoft.Web.WebView2 package folder (scripts/restore-webview2-sdk.sh prints it)")
if(NOT EXISTS "${VELMORA_WEBVIEW2_SDK_DIR}/build/native/include/WebView2.h")
  message(FATAL_ERROR "VELMORA_WEBVIEW2_SDK_DIR='${VELMORA_WEBVIEW2_SDK_DIR}' holds no WebView2 SDK: "
                      "run scripts/restore-webview2-sdk.sh and pass the folder it prints")
endif()
set(_velmora_sdk_native ${VELMORA_WEBVIEW2_SDK_DIR}/build/native)
set(VELMORA_WEBVIEW2_LOADER_DLL ${_velmora_sdk_native}/x64/WebView2Loader.dll)
set(VELMORA_WEBVIEW2_SDK_LICENSE ${VELMORA_WEBVIEW2_SDK_DIR}/LICENSE.txt)
# The folder is named by the version (NuGet's packages folder) or ends with it.
get_filename_component(_velmora_sdk_name ${VELMORA_WEBVIEW2_SDK_DIR} NAME)
string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$" VELMORA_WEBVIEW2_SDK_VERSION "${_velmora_sdk_name}")
if(TARGET velmora_webview2_sdk)
  return()
endif()

add_library(velmora_webview2_sdk INTERFACE)
target_include_directories(velmora_webview2_sdk SYSTEM INTERFACE ${_velmora_sdk_native}/include)
if(NOT MSVC)
  # WebView2.h includes "EventToken.h"; mingw-w64 names it eventtoken.h,
  # which a case-sensitive file system does not find under the other name.
  set(_velmora_forward_dir ${CMAKE_BINARY_DIR}/webview2-include)
  file(CONFIGURE OUTPUT ${_velmora_forward_dir}/EventToken.h
       CONTENT "#pragma once\n#include <eventtoken.h>\n")
  target_include_directories(velmora_webview2_sdk SYSTEM INTERFACE ${_velmora_forward_dir})
endif()

# The program imports CreateCoreWebView2EnvironmentWithOptions from
# WebView2Loader.dll beside it, so what lies there decides the engine.
add_library(velmora_webview2_loader SHARED IMPORTED GLOBAL)
set_target_properties(velmora_webview2_loader PROPERTIES
  IMPORTED_IMPLIB ${_velmora_sdk_native}/x64/WebView2Loader.dll.lib
  IMPORTED_LOCATION ${VELMORA_WEBVIEW2_LOADER_DLL})
