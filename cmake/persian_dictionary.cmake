# The Persian Hunspell dictionary of the Linux program (npm dictionary-fa,
# fetched at build time by scripts/fetch-persian-dictionary.sh, pinned by
# version and checksum, never in the sources), in the build tree at
# VELMORA_SPELLING_FOLDER and installed at <datadir>/<package>/spelling.
# Off: the engine uses the system's Persian dictionary, if any.
include_guard(GLOBAL)
include(${PROJECT_SOURCE_DIR}/cmake/package_identity.cmake)
include(GNUInstallDirs)

option(VELMORA_PERSIAN_DICTIONARY
       "Ship the Persian spelling dictionary (npm dictionary-fa, fetched at build time)" ON)
if(NOT VELMORA_PERSIAN_DICTIONARY)
  return()
endif()

set(VELMORA_SPELLING_FOLDER ${CMAKE_BINARY_DIR}/spelling)
set(_velmora_fetch ${PROJECT_SOURCE_DIR}/scripts/fetch-persian-dictionary.sh)
set(_velmora_dictionary_files
    ${VELMORA_SPELLING_FOLDER}/hunspell/fa.aff ${VELMORA_SPELLING_FOLDER}/hunspell/fa.dic)
add_custom_command(
  OUTPUT ${_velmora_dictionary_files}
  COMMAND ${_velmora_fetch} ${VELMORA_SPELLING_FOLDER}
  DEPENDS ${_velmora_fetch}
  COMMENT "Fetching the Persian spelling dictionary (npm dictionary-fa)"
  VERBATIM)
add_custom_target(velmora_persian_dictionary DEPENDS ${_velmora_dictionary_files})

# Where the program finds it, from its own folder.
set(_velmora_installed_spelling ${CMAKE_INSTALL_DATADIR}/${VELMORA_PACKAGE_NAME}/spelling)
file(RELATIVE_PATH VELMORA_INSTALLED_SPELLING ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${_velmora_installed_spelling})
install(DIRECTORY ${VELMORA_SPELLING_FOLDER}/hunspell DESTINATION ${_velmora_installed_spelling})
