# Authenticode signatures (SHA-256, Debian's osslsigncode) for the Windows
# programs that the release hands out: velmora-desktop.exe, the setup and the
# uninstaller it writes, and the setup's signer check. The code-signing
# certificate and key are given as
#   VELMORA_SIGN_CERT and VELMORA_SIGN_KEY   certificate (chain) and key files, or
#   VELMORA_SIGN_PKCS12                      one PKCS#12 (.pfx, .p12) file;
# a key's password is read when signing from the environment variable named
# by VELMORA_SIGN_PASSWORD_VARIABLE, never from a command line. A signed
# build needs a timestamp server (RFC 3161) in VELMORA_SIGN_TIMESTAMP_URL:
# without a timestamp a signature stops being valid when its certificate
# expires, and every installed copy would then refuse its own publisher's
# updates. Only a test's throwaway certificate may go without
# (VELMORA_SIGN_WITHOUT_TIMESTAMP). Without a certificate the programs stay
# unsigned. Microsoft's WebView2Loader.dll keeps Microsoft's own signature
# and is never signed here.
include_guard(GLOBAL)

set(VELMORA_SIGN_CERT "" CACHE FILEPATH "Code-signing certificate (PEM or DER, with its chain) for Authenticode")
set(VELMORA_SIGN_KEY "" CACHE FILEPATH "Private key of VELMORA_SIGN_CERT (PEM or DER)")
set(VELMORA_SIGN_PKCS12 "" CACHE FILEPATH "Code-signing certificate and key in one PKCS#12 file (instead of CERT and KEY)")
set(VELMORA_SIGN_PASSWORD_VARIABLE "VELMORA_SIGN_PASSWORD" CACHE STRING
    "Environment variable that holds the signing key's password while the build runs")
set(VELMORA_SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 timestamp server for the signatures (required when signing)")
# The opt-out counts for the one configure it is given to, and is not kept
# in the cache: a build tree once configured with it for a test must not go
# on signing without a timestamp when it later signs a release.
set(_velmora_sign_without_timestamp "${VELMORA_SIGN_WITHOUT_TIMESTAMP}")
unset(VELMORA_SIGN_WITHOUT_TIMESTAMP CACHE)

# velmora_signer(OUTPUT_VARIABLE var NAME name (CERT file KEY file | PKCS12 file)
#                (TIMESTAMP_URL url | WITHOUT_TIMESTAMP)
#                [PASSWORD_VARIABLE env-name] [DESCRIPTION text] [GENERATED])
# Writes <build>/signing/sign-<name>.sh, which signs the one file it is
# given in place, and sets var to its path. WITHOUT_TIMESTAMP: a test's
# signer, whose signatures need not outlive its certificate. GENERATED: the
# certificate and key are made by the build (a test's), so they need not
# exist yet.
function(velmora_signer)
  cmake_parse_arguments(arg "GENERATED;WITHOUT_TIMESTAMP" "OUTPUT_VARIABLE;NAME;CERT;KEY;PKCS12;PASSWORD_VARIABLE;TIMESTAMP_URL;DESCRIPTION" "" ${ARGN})
  if(NOT arg_TIMESTAMP_URL AND NOT arg_WITHOUT_TIMESTAMP)
    message(FATAL_ERROR "velmora_signer(${arg_NAME}): give TIMESTAMP_URL, or WITHOUT_TIMESTAMP for a test's signer")
  endif()
  if(arg_TIMESTAMP_URL AND arg_WITHOUT_TIMESTAMP)
    message(FATAL_ERROR "velmora_signer(${arg_NAME}): TIMESTAMP_URL and WITHOUT_TIMESTAMP exclude each other")
  endif()
  find_program(VELMORA_OSSLSIGNCODE osslsigncode)
  if(NOT VELMORA_OSSLSIGNCODE)
    message(FATAL_ERROR "Signing needs osslsigncode (scripts/install-deps.sh windows installs it)")
  endif()
  if(arg_PKCS12)
    set(files ${arg_PKCS12})
    set(_velmora_credentials "-pkcs12 '${arg_PKCS12}'")
  elseif(arg_CERT AND arg_KEY)
    set(files ${arg_CERT} ${arg_KEY})
    set(_velmora_credentials "-certs '${arg_CERT}' -key '${arg_KEY}'")
  else()
    message(FATAL_ERROR "velmora_signer(${arg_NAME}): give CERT and KEY, or PKCS12")
  endif()
  foreach(file IN LISTS files)
    if(NOT arg_GENERATED AND NOT EXISTS ${file})
      message(FATAL_ERROR "Signing: ${file} does not exist")
    endif()
  endforeach()
  set(_velmora_timestamp "")
  if(arg_TIMESTAMP_URL)
    set(_velmora_timestamp "-ts '${arg_TIMESTAMP_URL}'")
  endif()
  if(NOT arg_DESCRIPTION)
    set(arg_DESCRIPTION ${VELMORA_DISPLAY_NAME})
  endif()
  string(CONCAT text ${files} ${arg_PASSWORD_VARIABLE} ${arg_TIMESTAMP_URL} ${arg_DESCRIPTION})
  if(text MATCHES "'")
    message(FATAL_ERROR "Signing: a file name, variable, address or description holds a single quote")
  endif()
  set(script ${CMAKE_BINARY_DIR}/signing/sign-${arg_NAME}.sh)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/sign-authenticode.sh.in ${script} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
  set(${arg_OUTPUT_VARIABLE} ${script} PARENT_SCOPE)
endfunction()

# Signs the file of `target` in place after each link, with `signer` (a
# velmora_signer script); after any other post-build step declared before.
function(velmora_sign_after_build target signer)
  add_custom_command(TARGET ${target} POST_BUILD COMMAND ${signer} $<TARGET_FILE:${target}>
                     COMMENT "Signing $<TARGET_FILE_NAME:${target}>" VERBATIM)
endfunction()

# The release's signer, from the cache variables; empty for an unsigned build.
include(${PROJECT_SOURCE_DIR}/cmake/package_identity.cmake)
set(VELMORA_RELEASE_SIGNER "")
if(VELMORA_SIGN_PKCS12 OR VELMORA_SIGN_CERT OR VELMORA_SIGN_KEY)
  if(VELMORA_SIGN_PKCS12)
    set(_velmora_release_key PKCS12 ${VELMORA_SIGN_PKCS12})
  else()
    set(_velmora_release_key CERT ${VELMORA_SIGN_CERT} KEY ${VELMORA_SIGN_KEY})
  endif()
  if(VELMORA_SIGN_TIMESTAMP_URL AND _velmora_sign_without_timestamp)
    message(FATAL_ERROR "Signing: VELMORA_SIGN_TIMESTAMP_URL and VELMORA_SIGN_WITHOUT_TIMESTAMP exclude each other")
  elseif(VELMORA_SIGN_TIMESTAMP_URL)
    set(_velmora_release_timestamp TIMESTAMP_URL ${VELMORA_SIGN_TIMESTAMP_URL})
  elseif(_velmora_sign_without_timestamp)
    set(_velmora_release_timestamp WITHOUT_TIMESTAMP)
    message(WARNING "Signing without a timestamp (VELMORA_SIGN_WITHOUT_TIMESTAMP): the signatures end with the "
                    "certificate's validity. For tests only, never for a release.")
  else()
    message(FATAL_ERROR "Signing needs a timestamp server: set VELMORA_SIGN_TIMESTAMP_URL to the RFC 3161 server "
                        "of your certificate's issuer (for example -DVELMORA_SIGN_TIMESTAMP_URL=http://timestamp.example.com). "
                        "Without a timestamp the signatures stop being valid when the certificate expires, and "
                        "installed copies would then refuse every later update. A test's throwaway certificate "
                        "may opt out with -DVELMORA_SIGN_WITHOUT_TIMESTAMP=ON, given at each configure (it is not kept).")
  endif()
  velmora_signer(OUTPUT_VARIABLE VELMORA_RELEASE_SIGNER NAME release ${_velmora_release_key}
                 PASSWORD_VARIABLE ${VELMORA_SIGN_PASSWORD_VARIABLE} ${_velmora_release_timestamp})
  message(STATUS "Windows programs are signed with ${VELMORA_SIGN_PKCS12}${VELMORA_SIGN_CERT}")
else()
  message(STATUS "Windows programs are not signed (no VELMORA_SIGN_CERT and VELMORA_SIGN_KEY, nor VELMORA_SIGN_PKCS12)")
endif()

# The publisher's keys that the Windows program installs updates from
# (src/framework/win32/update/publisher_keys.h): VELMORA_PUBLISHER_KEY_SHA256
# holds one or two SHA-256 digests of a code-signing certificate's public key
# (cmake/publisher-key-digest.sh prints one), the current key's and its
# successor's. Where the build signs and none are given, the signing
# certificate's key is taken. VELMORA_PUBLISHER_KEYS is the checked form that
# the program is compiled with; empty: a build that never checks for updates.
set(VELMORA_PUBLISHER_KEY_SHA256 "" CACHE STRING
    "SHA-256 of the publisher's signing key (SubjectPublicKeyInfo, DER), and optionally its successor's, comma-separated")
set(VELMORA_PUBLISHER_KEY_DIGEST_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/publisher-key-digest.sh)
set(_velmora_keys "${VELMORA_PUBLISHER_KEY_SHA256}")
if(NOT _velmora_keys AND VELMORA_RELEASE_SIGNER)
  if(VELMORA_SIGN_PKCS12)
    set(_velmora_key_source --pkcs12 ${VELMORA_SIGN_PKCS12} ${VELMORA_SIGN_PASSWORD_VARIABLE})
  else()
    set(_velmora_key_source --cert ${VELMORA_SIGN_CERT})
  endif()
  execute_process(COMMAND sh ${VELMORA_PUBLISHER_KEY_DIGEST_SCRIPT} ${_velmora_key_source}
                  OUTPUT_VARIABLE _velmora_keys OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _velmora_result)
  if(NOT _velmora_result EQUAL 0)
    message(FATAL_ERROR "The signing certificate's key digest could not be computed (for a PKCS#12 file, its "
                        "password must be in the environment variable ${VELMORA_SIGN_PASSWORD_VARIABLE} while "
                        "configuring), or give it as VELMORA_PUBLISHER_KEY_SHA256")
  endif()
endif()
string(TOLOWER "${_velmora_keys}" _velmora_keys)
string(REGEX REPLACE "[ ;]+" "," _velmora_keys "${_velmora_keys}")
# (CMake's expressions have no counted repetition: the lengths are checked apart.)
string(REPLACE "," ";" _velmora_key_list "${_velmora_keys}")
list(LENGTH _velmora_key_list _velmora_key_count)
set(_velmora_keys_good TRUE)
foreach(_velmora_key IN LISTS _velmora_key_list)
  string(LENGTH "${_velmora_key}" _velmora_key_length)
  if(NOT _velmora_key MATCHES "^[0-9a-f]+$" OR NOT _velmora_key_length EQUAL 64)
    set(_velmora_keys_good FALSE)
  endif()
endforeach()
if(_velmora_key_count GREATER 2 OR NOT _velmora_keys_good)
  message(FATAL_ERROR "VELMORA_PUBLISHER_KEY_SHA256: one or two SHA-256 digests (64 hex digits each), comma-separated")
endif()
set(VELMORA_PUBLISHER_KEYS "${_velmora_keys}")
if(VELMORA_PUBLISHER_KEYS)
  message(STATUS "The Windows program installs updates signed with the key(s) ${VELMORA_PUBLISHER_KEYS}")
else()
  message(STATUS "The Windows program never checks for updates (no VELMORA_PUBLISHER_KEY_SHA256, no signing certificate)")
endif()
