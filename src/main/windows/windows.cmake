# The Windows side of the executable: the wWinMain entry, the resources
# (version information, icon group 32512, manifest) and the debug-symbol file.
# Included from src/main/CMakeLists.txt when building for Windows.

# The .ico is packed at build time from the PNGs in icons/, each image stored
# as a 32-bit PNG, in the order they become RT_ICON 1 to 6.
# Where icotool is missing (a Windows machine), the same six images come from
# the committed icons/icon.ico that the icon script writes.
find_program(VELMORA_ICOTOOL icotool)
set(VELMORA_ICON_SIZES 16 24 32 48 64 256)
set(VELMORA_ICON_DIR ${CMAKE_BINARY_DIR}/velmora-icon)
set(VELMORA_ICON_FILE ${VELMORA_ICON_DIR}/velmora.ico)
set(_velmora_icon_args)
set(_velmora_icon_pngs)
foreach(size IN LISTS VELMORA_ICON_SIZES)
  list(APPEND _velmora_icon_pngs ${PROJECT_SOURCE_DIR}/icons/${size}x${size}.png)
  list(APPEND _velmora_icon_args --raw ${PROJECT_SOURCE_DIR}/icons/${size}x${size}.png)
endforeach()
if(NOT TARGET velmora_icon)
  if(VELMORA_ICOTOOL)
    set(_velmora_pack_icon ${VELMORA_ICOTOOL} --create --output ${VELMORA_ICON_FILE} ${_velmora_icon_args})
  else()
    set(_velmora_pack_icon ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/icons/icon.ico ${VELMORA_ICON_FILE})
  endif()
  add_custom_command(
    OUTPUT ${VELMORA_ICON_FILE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VELMORA_ICON_DIR}
    COMMAND ${_velmora_pack_icon}
    DEPENDS ${_velmora_icon_pngs} ${PROJECT_SOURCE_DIR}/icons/icon.ico
    COMMENT "Packing the application icon"
    VERBATIM)
  add_custom_target(velmora_icon DEPENDS ${VELMORA_ICON_FILE})
endif()

# The version resource's numbers come from the shell's configuration, the
# one source of the version (the updater compares them with a setup's).
include(${PROJECT_SOURCE_DIR}/cmake/package_identity.cmake)
string(REPLACE "." "," _velmora_version_commas "${VELMORA_VERSION_QUAD}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/velmora-version/velmora-version.h CONTENT
"// Generated from the shell's configuration (cmake/package_identity.cmake).
#define VELMORA_VERSION_COMMAS ${_velmora_version_commas}
#define VELMORA_VERSION_TEXT \"${VELMORA_VERSION}\"
")

# Compiles the resources into `target` (from any folder of the project).
function(velmora_windows_resources target)
  set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  set(rc ${dir}/velmora-desktop.rc)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES
    INCLUDE_DIRECTORIES "${dir};${CMAKE_BINARY_DIR}/velmora-icon;${CMAKE_BINARY_DIR}/velmora-version"
    OBJECT_DEPENDS "${CMAKE_BINARY_DIR}/velmora-icon/velmora.ico;${dir}/velmora-desktop.manifest;${CMAKE_BINARY_DIR}/velmora-version/velmora-version.h")
  add_dependencies(${target} velmora_icon)
endfunction()

# Makes `target` the GUI-subsystem program: wWinMain entry and resources; its
# CodeView debug symbols go to `pdb_name` beside it.
function(velmora_windows_program target pdb_name)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/main.cpp)
  velmora_windows_resources(${target})
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  # The program names its PDB by file name only, not by the build machine's path.
  if(MSVC)
    # MSVC picks the wide entry from wWinMain itself; its default stack
    # reservation is the 1 MiB the main thread keeps.
    target_link_options(${target} PRIVATE "/DEBUG" "/PDB:$<TARGET_FILE_DIR:${target}>/${pdb_name}"
                        "/PDBALTPATH:%_PDB%")
  else()
    target_link_options(${target} PRIVATE ${VELMORA_UNICODE_ENTRY} "-Wl,--pdb=$<TARGET_FILE_DIR:${target}>/${pdb_name}"
                        "-Wl,-Xlink=-pdbaltpath:%_PDB%")
  endif()
endfunction()

# The release: <build>/release holds velmora-desktop.exe (its debug
# sections stripped), velmora_desktop.pdb beside it, Microsoft's
# WebView2Loader.dll and the loader's licence notice; the zip for hand-out,
# <build>/velmora-desktop-<version>-windows-x64.zip, holds the two binaries
# and the notice.
if(TARGET velmora-desktop)
  velmora_windows_program(velmora-desktop velmora_desktop.pdb)
  include(${PROJECT_SOURCE_DIR}/cmake/webview2-sdk.cmake)
  set(VELMORA_RELEASE_DIR ${CMAKE_BINARY_DIR}/release)
  set_target_properties(velmora-desktop PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VELMORA_RELEASE_DIR})
  if(NOT MSVC)
    # The debug information lives in the PDB; any DWARF that the runtime
    # libraries' objects brought along is dropped from the program.
    find_program(VELMORA_OBJCOPY NAMES ${VELMORA_MINGW_TRIPLE}-objcopy llvm-objcopy REQUIRED)
    add_custom_command(TARGET velmora-desktop POST_BUILD
      COMMAND ${VELMORA_OBJCOPY} --strip-debug $<TARGET_FILE:velmora-desktop>
      VERBATIM)
  endif()

  set(_velmora_loader ${VELMORA_RELEASE_DIR}/WebView2Loader.dll)
  set(_velmora_notice ${VELMORA_RELEASE_DIR}/WebView2Loader-NOTICE.txt)
  set(_velmora_zip ${CMAKE_BINARY_DIR}/velmora-desktop-${PROJECT_VERSION}-windows-x64.zip)
  add_custom_command(
    OUTPUT ${_velmora_loader}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VELMORA_RELEASE_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${VELMORA_WEBVIEW2_LOADER_DLL} ${_velmora_loader}
    DEPENDS ${VELMORA_WEBVIEW2_LOADER_DLL}
    VERBATIM)
  add_custom_command(
    OUTPUT ${_velmora_notice}
    COMMAND ${CMAKE_COMMAND} -DLICENSE=${VELMORA_WEBVIEW2_SDK_LICENSE} -DVERSION=${VELMORA_WEBVIEW2_SDK_VERSION}
            -DOUTPUT=${_velmora_notice} -P ${PROJECT_SOURCE_DIR}/cmake/webview2-loader-notice.cmake
    DEPENDS ${VELMORA_WEBVIEW2_SDK_LICENSE} ${PROJECT_SOURCE_DIR}/cmake/webview2-loader-notice.cmake
    VERBATIM)
  add_custom_command(
    OUTPUT ${_velmora_zip}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${_velmora_zip}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${_velmora_zip} --format=zip
            velmora-desktop.exe WebView2Loader.dll WebView2Loader-NOTICE.txt
    WORKING_DIRECTORY ${VELMORA_RELEASE_DIR}
    DEPENDS velmora-desktop ${_velmora_loader} ${_velmora_notice}
    COMMENT "Packing ${_velmora_zip}"
    VERBATIM)
  add_custom_target(velmora_release ALL DEPENDS ${_velmora_zip})
endif()
