# The Windows setup program, made with NSIS's makensis on the build machine
# (packaging/windows/setup.nsi). velmora_nsis_setup() builds one setup from a
# program and a loader; the target velmora_setup builds the one to hand out,
# <package_name>-<version>-setup.exe in packages/.
include(${PROJECT_SOURCE_DIR}/cmake/package_identity.cmake)

find_program(VELMORA_MAKENSIS makensis)
set(VELMORA_WEBVIEW2_BOOTSTRAPPER_URL "https://go.microsoft.com/fwlink/p/?LinkId=2124703" CACHE STRING
    "Where the setup downloads Microsoft's Evergreen WebView2 bootstrapper from when the runtime is missing")

configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/identity.nsh.in
               ${CMAKE_BINARY_DIR}/packaging/identity.nsh @ONLY)

# velmora_nsis_setup(TARGET name OUTPUT file PROGRAM exe LOADER dll URL url
#                    [VERSION x.y.z] [DEPENDS targets...])
function(velmora_nsis_setup)
  cmake_parse_arguments(arg "" "TARGET;OUTPUT;PROGRAM;LOADER;URL;VERSION" "DEPENDS" ${ARGN})
  if(NOT VELMORA_MAKENSIS)
    message(STATUS "makensis not found: no target ${arg_TARGET} (install-deps.sh windows installs nsis)")
    return()
  endif()
  set(script ${PROJECT_SOURCE_DIR}/packaging/windows/setup.nsi)
  set(icon ${CMAKE_BINARY_DIR}/velmora-icon/velmora.ico)
  set(defines
    -DIDENTITY=${CMAKE_BINARY_DIR}/packaging/identity.nsh
    -DPROGRAM=${arg_PROGRAM}
    -DLOADER=${arg_LOADER}
    -DICON=${icon}
    -DBOOTSTRAPPER_URL=${arg_URL}
    -DOUTFILE=${arg_OUTPUT})
  if(arg_VERSION)
    list(APPEND defines -DVERSION=${arg_VERSION} -DVERSION_QUAD=${arg_VERSION}.0)
  endif()
  get_filename_component(folder ${arg_OUTPUT} DIRECTORY)
  add_custom_command(
    OUTPUT ${arg_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${VELMORA_MAKENSIS} -V2 -WX -INPUTCHARSET UTF8 ${defines} ${script}
    DEPENDS ${script} ${CMAKE_BINARY_DIR}/packaging/identity.nsh ${arg_PROGRAM} ${arg_LOADER} ${icon} ${arg_DEPENDS}
    COMMENT "Making ${arg_OUTPUT}"
    VERBATIM)
  add_custom_target(${arg_TARGET} DEPENDS ${arg_OUTPUT})
  add_dependencies(${arg_TARGET} velmora_icon ${arg_DEPENDS})
endfunction()

# The loader that ships beside the program: the SDK's, or in a test build
# (no SDK) a placeholder file of that name.
if(VELMORA_WEBVIEW2_SDK_DIR)
  set(loader ${VELMORA_WEBVIEW2_SDK_DIR}/build/native/x64/WebView2Loader.dll)
else()
  set(loader ${CMAKE_BINARY_DIR}/packaging/WebView2Loader-placeholder.dll)
  file(WRITE ${loader} "test build: no WebView2 loader\n")
endif()
set(VELMORA_SETUP_LOADER ${loader} CACHE INTERNAL "The WebView2Loader.dll that the setup installs")
set(VELMORA_SETUP_FILE ${CMAKE_BINARY_DIR}/packages/${VELMORA_PACKAGE_NAME}-${VELMORA_VERSION}-setup.exe
    CACHE INTERNAL "The setup program that target velmora_setup writes")
velmora_nsis_setup(TARGET velmora_setup OUTPUT ${VELMORA_SETUP_FILE}
                   PROGRAM $<TARGET_FILE:velmora-desktop> LOADER ${VELMORA_SETUP_LOADER}
                   URL ${VELMORA_WEBVIEW2_BOOTSTRAPPER_URL} DEPENDS velmora-desktop)
