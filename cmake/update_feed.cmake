# The Windows update feed, as the build sees it. The public keys that the
# Windows program accepts the update feed's
# signature from (src/framework/win32/update/update_keys.h): the publisher's
# current update key and, while keys change, its successor. Each is base64
# of the uncompressed P-256 point, as `scripts/sign-feed.sh --public-key`
# prints it for the private key in VELMORA_UPDATE_SIGNING_KEY. Without a key
# the program never checks for updates.
set(VELMORA_UPDATE_KEYS "" CACHE STRING
    "Update keys of the Windows program: one or two base64 uncompressed P-256 points (;-separated); empty: no update check")

# Writes FOLDER/velmora_update_keys.inc, the array of KEYS (a list) that
# update_keys.cpp includes; only when it changes, so builds stay incremental.
# Each key must be a point on P-256, as openssl reads it.
function(velmora_update_keys_source folder keys)
  list(LENGTH keys count)
  if(count GREATER 2)
    message(FATAL_ERROR "VELMORA_UPDATE_KEYS holds ${count} keys: give the current key and at most one successor")
  endif()
  list(REMOVE_DUPLICATES keys)
  list(LENGTH keys distinct)
  if(NOT distinct EQUAL count)
    message(FATAL_ERROR "VELMORA_UPDATE_KEYS names the same key twice")
  endif()
  set(entries "")
  foreach(key IN LISTS keys)
    # 65 bytes, the first 04: 88 characters from "B", one "=" of padding
    # (CMake's expressions count no repetitions).
    string(LENGTH "${key}" length)
    if(NOT length EQUAL 88 OR NOT key MATCHES "^B[A-Za-z0-9+/]*[AEIMQUYcgkosw048]=$")
      message(FATAL_ERROR "VELMORA_UPDATE_KEYS: '${key}' is not base64 of an uncompressed P-256 point "
                          "(scripts/sign-feed.sh --public-key prints one)")
    endif()
    # The form says nothing of the curve: a point off it would build, and
    # then fail every day's check. openssl reads the key whole: P-256's
    # SubjectPublicKeyInfo, its fixed 26-byte header followed by the point.
    find_program(VELMORA_OPENSSL openssl)
    if(NOT VELMORA_OPENSSL)
      message(FATAL_ERROR "VELMORA_UPDATE_KEYS: checking the keys needs openssl")
    endif()
    execute_process(
      COMMAND sh -c [[{ printf '%s' "$2" | "$1" base64 -d -A && printf '%s' "$3" | "$1" base64 -d -A; } | "$1" pkey -pubin -inform DER -noout]]
              sh ${VELMORA_OPENSSL} "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgA=" "${key}"
      RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "VELMORA_UPDATE_KEYS: '${key}' is not a point on the curve P-256 "
                          "(scripts/sign-feed.sh --public-key prints one)")
    endif()
    string(APPEND entries "    \"${key}\",\n")
  endforeach()
  if(count EQUAL 0)
    message(STATUS "VELMORA_UPDATE_KEYS is empty: the Windows program never checks for updates")
  endif()
  file(CONFIGURE OUTPUT ${folder}/velmora_update_keys.inc
       CONTENT "// Written by cmake/update_feed.cmake from VELMORA_UPDATE_KEYS.\nconstexpr std::array<std::string_view, ${count}> kUpdateKeys{\n${entries}};\n"
       @ONLY)
endfunction()

# The feed's address as this build has it, for scripts/collect-release.sh,
# which writes the signed feed and names the setup beside it.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/update-feed-url.txt CONTENT "${VELMORA_UPDATE_FEED_URL}\n" @ONLY)
