# The product's identity for the installers, read from the shell's own
# sources at configure time so that the program and its packages cannot
# disagree: ShellConfig (config.cpp), ShellPackage (context.cpp) and the
# window title (setup.h), whose Persian part is the product's Persian name.
# Sets VELMORA_DISPLAY_NAME, VELMORA_VERSION, VELMORA_APP_ID, VELMORA_AUTHORS,
# VELMORA_DESCRIPTION, VELMORA_PACKAGE_NAME, VELMORA_DISPLAY_NAME_FA and
# VELMORA_TOAST_ACTIVATOR_CLSID.
include_guard(DIRECTORY)

function(_velmora_read_field file field out)
  file(STRINGS ${file} lines ENCODING UTF-8 REGEX "\\.${field} = ")
  list(LENGTH lines count)
  if(NOT count EQUAL 1 OR NOT lines MATCHES "\\.${field} = [^\"]*\"([^\"]+)\"")
    message(FATAL_ERROR "${file}: expected one '.${field} = \"…\"' line, found ${count}")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

set(_velmora_src ${PROJECT_SOURCE_DIR}/src/shell)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${_velmora_src}/config.cpp ${_velmora_src}/context.cpp ${_velmora_src}/setup.h)

_velmora_read_field(${_velmora_src}/config.cpp display_name VELMORA_DISPLAY_NAME)
_velmora_read_field(${_velmora_src}/config.cpp version VELMORA_VERSION)
_velmora_read_field(${_velmora_src}/config.cpp app_id VELMORA_APP_ID)
_velmora_read_field(${_velmora_src}/context.cpp authors VELMORA_AUTHORS)
_velmora_read_field(${_velmora_src}/context.cpp description VELMORA_DESCRIPTION)
_velmora_read_field(${_velmora_src}/context.cpp package_name VELMORA_PACKAGE_NAME)

file(STRINGS ${_velmora_src}/setup.h _velmora_title ENCODING UTF-8 REGEX "kMainWindowTitle = ")
if(NOT _velmora_title MATCHES "kMainWindowTitle = \"([^\"|]+) \\| ${VELMORA_DISPLAY_NAME}\"")
  message(FATAL_ERROR "setup.h: the window title is not \"<Persian name> | ${VELMORA_DISPLAY_NAME}\"")
endif()
set(VELMORA_DISPLAY_NAME_FA "${CMAKE_MATCH_1}")

# The toast activator's class id, which the setup registers.
set(_velmora_activator ${PROJECT_SOURCE_DIR}/src/framework/win32/toast_activator.h)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_velmora_activator})
file(STRINGS ${_velmora_activator} _velmora_clsid REGEX "kToastActivatorClsid\\[\\] = ")
if(NOT _velmora_clsid MATCHES "L\"(\\{[0-9A-F-]+\\})\"")
  message(FATAL_ERROR "toast_activator.h: no kToastActivatorClsid")
endif()
set(VELMORA_TOAST_ACTIVATOR_CLSID "${CMAKE_MATCH_1}")

# Versions as installers want them: the release part alone (Windows' four
# numbers, Debian's upstream version).
if(NOT VELMORA_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)")
  message(FATAL_ERROR "config.cpp: the version \"${VELMORA_VERSION}\" does not start with major.minor.patch")
endif()
set(VELMORA_VERSION_QUAD "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.0")
