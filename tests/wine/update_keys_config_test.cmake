# VELMORA_UPDATE_KEYS as configuring reads it (cmake/update_feed.cmake): one
# or two distinct keys, each a point on P-256, are written for the program;
# anything else stops the configure step rather than shipping a program that
# refuses every feed.
# Usage: cmake -DKEY=<a valid key> -DOTHER=<another> -DFOLDER=<scratch> -P update_keys_config_test.cmake
get_filename_component(project ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)

# Whether configuring with KEYS succeeds; the written array in `written`.
function(configure_keys keys result)
  file(REMOVE_RECURSE ${FOLDER})
  file(MAKE_DIRECTORY ${FOLDER})
  file(WRITE ${FOLDER}/run.cmake "include(${project}/cmake/update_feed.cmake)\n"
                                 "velmora_update_keys_source(${FOLDER} \"${keys}\")\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -P ${FOLDER}/run.cmake WORKING_DIRECTORY ${FOLDER}
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  set(written "")
  if(EXISTS ${FOLDER}/velmora_update_keys.inc)
    file(READ ${FOLDER}/velmora_update_keys.inc written)
  endif()
  set(${result} ${status} PARENT_SCOPE)
  set(written "${written}" PARENT_SCOPE)
endfunction()

set(failures 0)
configure_keys("${KEY};${OTHER}" status)
# (Keys hold "+", so they are searched for, not matched.)
string(FIND "${written}" "<std::string_view, 2> kUpdateKeys{\n    \"${KEY}\",\n    \"${OTHER}\",\n};" at)
if(NOT status EQUAL 0 OR at EQUAL -1)
  message(SEND_ERROR "two keys: not written as the program's two keys (${status}): ${written}")
endif()
configure_keys("" status)
if(NOT status EQUAL 0 OR NOT written MATCHES "<std::string_view, 0>")
  message(SEND_ERROR "no key: not written as none (${status}): ${written}")
endif()

string(SUBSTRING "${KEY}" 1 -1 after_first)
string(SUBSTRING "${KEY}" 0 82 first_82)
string(SUBSTRING "${KEY}" 0 86 first_86)
string(SUBSTRING "${KEY}" 0 87 first_87)
# One character of Y changed: the form holds, the point is off the curve.
string(SUBSTRING "${KEY}" 0 60 before_60)
string(SUBSTRING "${KEY}" 60 1 at_60)
string(SUBSTRING "${KEY}" 61 -1 after_60)
if(at_60 STREQUAL "A")
  set(off_curve "${before_60}B${after_60}")
else()
  set(off_curve "${before_60}A${after_60}")
endif()
foreach(bad
    "${KEY};${OTHER};${KEY}"  # three
    "${KEY};${KEY}"           # the same twice
    "C${after_first}"         # a compressed or other point
    "${first_87}"             # 64 bytes
    "${first_82}A="           # 62 bytes
    "${first_87}AAAA="        # 68 bytes
    "${first_86}B="           # bits after the last byte
    "${first_87}A"            # no padding
    "${KEY}${KEY}"            # two keys run together
    "${off_curve}"            # not a point on the curve
    "${KEY};${off_curve}"     # a good key and one off the curve
    "${project}/update-key.pem")
  configure_keys("${bad}" status)
  if(status EQUAL 0)
    message(SEND_ERROR "accepted as update keys: ${bad}")
  endif()
endforeach()
