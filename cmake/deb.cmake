# The Debian package (CPack's DEB generator) of the Linux program:
# `cpack -G DEB` in build/default (target velmora_deb) writes
# <package_name>_<version>_<arch>.deb with what `cmake --install` puts under
# /usr, plus the Debian copyright and changelog. Package dependencies come
# from the binary's libraries (dpkg-shlibdeps); name, maintainer and
# synopsis from ShellPackage.
include(${PROJECT_SOURCE_DIR}/cmake/package_identity.cmake)
include(GNUInstallDirs)

# ShellPackage names its authors without an address, which a Debian
# maintainer field needs: the default writes to the maker's own domain,
# the app id's first two labels reversed.
string(REPLACE "." ";" _velmora_id_labels "${VELMORA_APP_ID}")
list(GET _velmora_id_labels 0 _velmora_tld)
list(GET _velmora_id_labels 1 _velmora_maker)
set(VELMORA_PACKAGE_CONTACT "${VELMORA_AUTHORS} <packages@${_velmora_maker}.${_velmora_tld}>" CACHE STRING
    "Maintainer of the Debian package (Name <address>)")

# Debian sorts a pre-release before its release only with a tilde.
string(REGEX REPLACE "^([0-9]+\\.[0-9]+\\.[0-9]+)-" "\\1~" VELMORA_DEB_VERSION "${VELMORA_VERSION}")
string(TIMESTAMP VELMORA_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP VELMORA_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP VELMORA_COPYRIGHT_YEAR "%Y" UTC)
set(VELMORA_SUMMARY "The ${VELMORA_DISPLAY_NAME} service in a window of its own")
set(VELMORA_SUMMARY_FA "برنامهٔ وب ${VELMORA_DISPLAY_NAME_FA} در پنجره‌ای جداگانه")
set(VELMORA_GENERIC_NAME_FA "برنامهٔ رومیزی ${VELMORA_DISPLAY_NAME_FA}")
# Lines within 80 columns for Debian's extended description.
set(VELMORA_LONG_DESCRIPTION
    "${VELMORA_DISPLAY_NAME} shows the hosted ${VELMORA_DISPLAY_NAME} web app in one window through the
system's browser engine (WebKitGTK). Links to Google sign-in, e-mail and
phone numbers open in the desktop's default programs, and the browser
profile (cookies, storage, sign-in) is kept per user between launches.")
set(VELMORA_LONG_DESCRIPTION_FA
    "${VELMORA_DISPLAY_NAME_FA} برنامهٔ وب ${VELMORA_DISPLAY_NAME_FA} را با موتور مرورگرِ خودِ سیستم در یک پنجره نشان می‌دهد. \
پیوندهای ورود با حساب Google، نشانی‌های ایمیل و شماره‌های تلفن در برنامه‌های پیش‌فرض میز کار باز می‌شوند، \
و اطلاعات مرورگر (کوکی‌ها، داده‌های ذخیره‌شده و ورود به حساب) برای هر کاربر از یک اجرا تا اجرای بعد نگه داشته می‌شود.")

set(_velmora_linux ${PROJECT_SOURCE_DIR}/packaging/linux)
set(_velmora_generated ${CMAKE_BINARY_DIR}/packaging)
configure_file(${_velmora_linux}/app.desktop.in ${_velmora_generated}/${VELMORA_APP_ID}.desktop @ONLY)
configure_file(${_velmora_linux}/app.metainfo.xml.in ${_velmora_generated}/${VELMORA_APP_ID}.metainfo.xml @ONLY)
# The notices of what the package carries from others.
set(VELMORA_THIRD_PARTY_COPYRIGHT "")
include(${PROJECT_SOURCE_DIR}/cmake/persian_dictionary.cmake)
if(VELMORA_PERSIAN_DICTIONARY)
  file(READ ${_velmora_linux}/copyright-persian-dictionary.in VELMORA_THIRD_PARTY_COPYRIGHT)
  string(CONFIGURE "${VELMORA_THIRD_PARTY_COPYRIGHT}" VELMORA_THIRD_PARTY_COPYRIGHT @ONLY)
endif()
configure_file(${_velmora_linux}/copyright.in ${_velmora_generated}/copyright @ONLY)
configure_file(${_velmora_linux}/changelog.in ${_velmora_generated}/changelog @ONLY)
configure_file(${_velmora_linux}/manual.1.in ${_velmora_generated}/${VELMORA_PACKAGE_NAME}.1 @ONLY)

set(VELMORA_DESKTOP_FILE ${_velmora_generated}/${VELMORA_APP_ID}.desktop)
set(VELMORA_METAINFO_FILE ${_velmora_generated}/${VELMORA_APP_ID}.metainfo.xml)

# The manual page and Debian's documentation files, compressed as Debian
# ships them.
set(_velmora_manual ${_velmora_generated}/${VELMORA_PACKAGE_NAME}.1)
add_custom_command(
  OUTPUT ${_velmora_generated}/changelog.gz ${_velmora_manual}.gz
  COMMAND gzip -9nkf ${_velmora_generated}/changelog ${_velmora_manual}
  DEPENDS ${_velmora_generated}/changelog ${_velmora_manual}
  VERBATIM)
add_custom_target(velmora_deb_documents ALL DEPENDS ${_velmora_generated}/changelog.gz ${_velmora_manual}.gz)
install(FILES ${_velmora_generated}/copyright ${_velmora_generated}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${VELMORA_PACKAGE_NAME})
install(FILES ${_velmora_manual}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The package's own apt source (installed by postinst as a link, so that an
# upgrade of the package renews it) and, given VELMORA_APT_KEYRING, the
# repository's keyring that it names, under /usr/share/keyrings: the key
# reaches machines, and is renewed, with the package itself. Without a
# keyring the source is shipped but never linked, and a copy is not updated.
set(VELMORA_APT_URL "https://app.velmora.ir/desktop/linux/apt" CACHE STRING
    "The apt repository the Debian package's own source names (no trailing slash)")
set(VELMORA_APT_KEYRING "" CACHE FILEPATH
    "The apt repository's public keyring (binary, as scripts/apt-repository.sh exports it) that the package ships")
set(VELMORA_APT_KEYRING_NAME velmora-archive-keyring.gpg)
# The entry that the README's steps by hand write, set aside by postinst.
set(VELMORA_APT_HAND_ENTRY velmora.list)
string(REGEX REPLACE "/+$" "" VELMORA_APT_URL "${VELMORA_APT_URL}")
configure_file(${_velmora_linux}/apt.sources.in ${_velmora_generated}/${VELMORA_PACKAGE_NAME}.sources @ONLY)
install(FILES ${_velmora_generated}/${VELMORA_PACKAGE_NAME}.sources
        DESTINATION ${CMAKE_INSTALL_DATADIR}/${VELMORA_PACKAGE_NAME})
foreach(script postinst postrm)
  configure_file(${_velmora_linux}/${script}.in ${_velmora_generated}/maintainer/${script} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${_velmora_generated}/maintainer/postinst ${_velmora_generated}/maintainer/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
if(VELMORA_APT_KEYRING)
  if(NOT EXISTS ${VELMORA_APT_KEYRING})
    message(FATAL_ERROR "VELMORA_APT_KEYRING: no file ${VELMORA_APT_KEYRING}")
  endif()
  file(READ ${VELMORA_APT_KEYRING} _velmora_keyring_start LIMIT 5)
  if(_velmora_keyring_start STREQUAL "-----")
    message(FATAL_ERROR "VELMORA_APT_KEYRING is armored: give the binary keyring (gpg --export, or the "
                        "velmora-archive-keyring.gpg that scripts/apt-repository.sh writes)")
  endif()
  install(FILES ${VELMORA_APT_KEYRING} DESTINATION ${CMAKE_INSTALL_DATADIR}/keyrings RENAME ${VELMORA_APT_KEYRING_NAME})
else()
  message(STATUS "No VELMORA_APT_KEYRING: the Debian package adds no apt source, and a copy installed from it "
                 "is never updated")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VELMORA_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${VELMORA_DEB_VERSION})
set(CPACK_PACKAGE_VENDOR ${VELMORA_AUTHORS})
set(CPACK_PACKAGE_CONTACT ${VELMORA_PACKAGE_CONTACT})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE _velmora_deb_arch
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _velmora_dpkg_result)
if(NOT _velmora_dpkg_result EQUAL 0)
  set(_velmora_deb_arch amd64)
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${_velmora_deb_arch})
# For the package tests (tests/packaging).
set(VELMORA_DEB_FILE
    ${CPACK_PACKAGE_DIRECTORY}/${VELMORA_PACKAGE_NAME}_${VELMORA_DEB_VERSION}_${_velmora_deb_arch}.deb
    CACHE INTERNAL "The Debian package that target velmora_deb writes")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VELMORA_PACKAGE_CONTACT})
# Synopsis from ShellPackage, then the extended description, one space in.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${VELMORA_DESCRIPTION}\n${VELMORA_LONG_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Spelling in the page's text fields: WebKitGTK reads Hunspell dictionaries
# through Enchant, whose Hunspell provider Debian ships in libenchant-2-2.
# The package carries its own Persian one (cmake/persian_dictionary.cmake)
# unless built without it; English comes from the system. The user's place,
# once the user allows the page to know it: GeoClue, which WebKitGTK asks on
# the system bus.
include(${PROJECT_SOURCE_DIR}/cmake/persian_dictionary.cmake)
if(VELMORA_PERSIAN_DICTIONARY)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libenchant-2-2")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hunspell-en-us, geoclue-2.0")
else()
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hunspell-en-us, myspell-fa, geoclue-2.0")
endif()
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)

add_custom_target(velmora_deb
  COMMAND ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
  DEPENDS velmora-desktop velmora_deb_documents
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Building the Debian package"
  VERBATIM)
