# The Brotli decoder for Windows builds, as the imported target
# velmora_brotlidec.
#
# Cross build on Debian: Debian's brotli source package, built for the
# target by scripts/build-brotli-mingw.sh into the build folder at configure
# time (once per build folder). On Windows proper: vcpkg's brotli
# (`vcpkg install brotli:x64-windows-static`, with the vcpkg toolchain file).

if(TARGET velmora_brotlidec)
  return()
endif()

if(CMAKE_CROSSCOMPILING)
  set(VELMORA_BROTLI_MINGW_DIR "${CMAKE_BINARY_DIR}/brotli-mingw" CACHE PATH
      "Brotli decoder built for the Windows target from Debian's source package")
  set(_velmora_brotli_lib "${VELMORA_BROTLI_MINGW_DIR}/lib/libbrotlidec.a")
  if(NOT EXISTS "${_velmora_brotli_lib}")
    message(STATUS "Building the Brotli decoder for Windows from Debian's brotli source")
    execute_process(
      COMMAND bash "${PROJECT_SOURCE_DIR}/scripts/build-brotli-mingw.sh" "${VELMORA_BROTLI_MINGW_DIR}"
      RESULT_VARIABLE _velmora_brotli_result)
    if(NOT _velmora_brotli_result EQUAL 0)
      message(FATAL_ERROR "scripts/build-brotli-mingw.sh failed (${_velmora_brotli_result})")
    endif()
  endif()
  add_library(velmora_brotlidec STATIC IMPORTED GLOBAL)
  set_target_properties(velmora_brotlidec PROPERTIES
    IMPORTED_LOCATION "${_velmora_brotli_lib}"
    INTERFACE_INCLUDE_DIRECTORIES "${VELMORA_BROTLI_MINGW_DIR}/include")
else()
  find_package(unofficial-brotli CONFIG REQUIRED)
  add_library(velmora_brotlidec INTERFACE IMPORTED GLOBAL)
  target_link_libraries(velmora_brotlidec INTERFACE unofficial::brotli::brotlidec)
endif()
