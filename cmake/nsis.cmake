# The Windows setup program, made with NSIS's makensis on the build machine
# (packaging/windows/setup.nsi). velmora_nsis_setup() builds one setup from a
# program and a loader; the target velmora_setup builds the one to hand out,
# <build>/<package_name>-<version>-setup.exe. With a signing key
# (cmake/signing.cmake) the program, the setup and its uninstaller are signed.
include(${PROJECT_SOURCE_DIR}/cmake/package_identity.cmake)
include(${PROJECT_SOURCE_DIR}/cmake/signing.cmake)

find_program(VELMORA_MAKENSIS makensis)
set(VELMORA_WEBVIEW2_BOOTSTRAPPER_URL "https://go.microsoft.com/fwlink/p/?LinkId=2124703" CACHE STRING
    "Where the setup downloads Microsoft's Evergreen WebView2 bootstrapper from when the runtime is missing")

configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/identity.nsh.in
               ${CMAKE_BINARY_DIR}/packaging/identity.nsh @ONLY)

# The setup's pictures, drawn from the application icon by the icon script.
set(VELMORA_SETUP_PICTURES ${CMAKE_BINARY_DIR}/packaging/setup-welcome.bmp ${CMAKE_BINARY_DIR}/packaging/setup-header.bmp
    CACHE INTERNAL "The setup's welcome/finish and header pictures")
add_custom_command(
  OUTPUT ${VELMORA_SETUP_PICTURES}
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/make-icons.py --setup-pictures ${CMAKE_BINARY_DIR}/packaging
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/make-icons.py
  COMMENT "Drawing the setup's pictures"
  VERBATIM)
add_custom_target(velmora_setup_pictures DEPENDS ${VELMORA_SETUP_PICTURES})

# The setup's check of the downloaded bootstrapper (Windows' trust check,
# Microsoft's root at the top of the chain and Microsoft's name on the
# signer's certificate), run from the setup's temporary folder.
add_executable(velmora_signer_check WIN32 ${PROJECT_SOURCE_DIR}/packaging/windows/signer_check.cpp)
set_target_properties(velmora_signer_check PROPERTIES OUTPUT_NAME signer-check
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
target_link_options(velmora_signer_check PRIVATE ${VELMORA_UNICODE_ENTRY})
target_link_libraries(velmora_signer_check PRIVATE velmora_authenticode shell32)

# The setup's installer of the written files as one set (flushed, moved
# into place behind a marker that the next setup finishes from).
add_executable(velmora_install_set WIN32 ${PROJECT_SOURCE_DIR}/packaging/windows/install_set.cpp)
set_target_properties(velmora_install_set PROPERTIES OUTPUT_NAME install-set
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
target_link_options(velmora_install_set PRIVATE ${VELMORA_UNICODE_ENTRY})
target_link_libraries(velmora_install_set PRIVATE shell32)

if(VELMORA_RELEASE_SIGNER)
  velmora_sign_after_build(velmora_signer_check ${VELMORA_RELEASE_SIGNER})
  velmora_sign_after_build(velmora_install_set ${VELMORA_RELEASE_SIGNER})
  if(TARGET velmora-desktop)
    velmora_sign_after_build(velmora-desktop ${VELMORA_RELEASE_SIGNER})
  endif()
endif()

# velmora_nsis_setup(TARGET name OUTPUT file PROGRAM exe LOADER dll URL url
#                    [NOTICE file] [VERSION x.y.z] [SIGNER script] [SIGNER_CHECK target] [ALL]
#                    [DEPENDS targets...])
# SIGNER (a velmora_signer script) signs the setup and the uninstaller it writes.
# SIGNER_CHECK replaces the bootstrapper's signer check (a test's, which also
# takes its throwaway root).
function(velmora_nsis_setup)
  cmake_parse_arguments(arg "ALL" "TARGET;OUTPUT;PROGRAM;LOADER;NOTICE;URL;VERSION;SIGNER;SIGNER_CHECK" "DEPENDS"
                        ${ARGN})
  if(NOT arg_SIGNER_CHECK)
    set(arg_SIGNER_CHECK velmora_signer_check)
  endif()
  if(NOT VELMORA_MAKENSIS)
    message(STATUS "makensis not found: no target ${arg_TARGET} (install-deps.sh windows installs nsis)")
    return()
  endif()
  set(script ${PROJECT_SOURCE_DIR}/packaging/windows/setup.nsi)
  set(icon ${CMAKE_BINARY_DIR}/velmora-icon/velmora.ico)
  list(GET VELMORA_SETUP_PICTURES 0 welcome)
  list(GET VELMORA_SETUP_PICTURES 1 header)
  set(defines
    -DIDENTITY=${CMAKE_BINARY_DIR}/packaging/identity.nsh
    -DPROGRAM=${arg_PROGRAM}
    -DLOADER=${arg_LOADER}
    -DICON=${icon}
    -DTOAST_ICON=${PROJECT_SOURCE_DIR}/icons/256x256.png
    -DWELCOME_PICTURE=${welcome}
    -DHEADER_PICTURE=${header}
    -DSIGNER_CHECK=$<TARGET_FILE:${arg_SIGNER_CHECK}>
    -DINSTALL_SET=$<TARGET_FILE:velmora_install_set>
    -DBOOTSTRAPPER_URL=${arg_URL}
    -DOUTFILE=${arg_OUTPUT})
  set(inputs ${arg_PROGRAM} ${arg_LOADER} ${PROJECT_SOURCE_DIR}/icons/256x256.png ${VELMORA_SETUP_PICTURES} $<TARGET_FILE:${arg_SIGNER_CHECK}>
             $<TARGET_FILE:velmora_install_set>)
  if(arg_NOTICE)
    list(APPEND defines -DNOTICE=${arg_NOTICE})
    list(APPEND inputs ${arg_NOTICE})
  endif()
  if(arg_VERSION)
    list(APPEND defines -DVERSION=${arg_VERSION} -DVERSION_QUAD=${arg_VERSION}.0)
  endif()
  if(arg_SIGNER)
    list(APPEND defines -DSIGNER=${arg_SIGNER})
    list(APPEND inputs ${arg_SIGNER})
  endif()
  get_filename_component(folder ${arg_OUTPUT} DIRECTORY)
  add_custom_command(
    OUTPUT ${arg_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${VELMORA_MAKENSIS} -V2 -WX -INPUTCHARSET UTF8 ${defines} ${script}
    DEPENDS ${script} ${CMAKE_BINARY_DIR}/packaging/identity.nsh ${inputs} ${icon} ${arg_DEPENDS}
    COMMENT "Making ${arg_OUTPUT}"
    VERBATIM)
  set(all)
  if(arg_ALL)
    set(all ALL)
  endif()
  add_custom_target(${arg_TARGET} ${all} DEPENDS ${arg_OUTPUT})
  add_dependencies(${arg_TARGET} velmora_icon velmora_setup_pictures ${arg_SIGNER_CHECK} velmora_install_set
                   ${arg_DEPENDS})
endfunction()

# The setup to hand out installs the release's program and loader (and the
# loader's licence notice). A build without the release's loader (no SDK)
# installs a placeholder file of that name: a test build, never handed out.
set(loader ${CMAKE_BINARY_DIR}/packaging/WebView2Loader-placeholder.dll)
set(depends velmora-desktop)
set(notice)
if(DEFINED VELMORA_RELEASE_DIR AND TARGET velmora_release)
  set(loader ${VELMORA_RELEASE_DIR}/WebView2Loader.dll)
  set(notice NOTICE ${VELMORA_RELEASE_DIR}/WebView2Loader-NOTICE.txt)
  list(APPEND depends velmora_release)
else()
  file(WRITE ${loader} "test build: no WebView2 loader\n")
endif()
set(VELMORA_SETUP_LOADER ${loader} CACHE INTERNAL "The WebView2Loader.dll that the setup installs")
set(VELMORA_SETUP_DEPENDS ${depends} CACHE INTERNAL "What the setup's program and loader come from")
set(VELMORA_SETUP_NOTICE ${notice} CACHE INTERNAL "NOTICE and the loader's licence notice, when the release has one")
set(VELMORA_SETUP_FILE ${CMAKE_BINARY_DIR}/${VELMORA_PACKAGE_NAME}-${VELMORA_VERSION}-setup.exe
    CACHE INTERNAL "The setup program that target velmora_setup writes")
velmora_nsis_setup(TARGET velmora_setup OUTPUT ${VELMORA_SETUP_FILE} ALL
                   PROGRAM $<TARGET_FILE:velmora-desktop> LOADER ${loader} ${notice}
                   URL ${VELMORA_WEBVIEW2_BOOTSTRAPPER_URL} SIGNER ${VELMORA_RELEASE_SIGNER}
                   DEPENDS ${depends})
