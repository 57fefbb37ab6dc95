# The shell's portable core. No backend is linked here: the executables link
# one (framework/<backend>), the unit tests link a test double.
include(${PROJECT_SOURCE_DIR}/cmake/embed_assets.cmake)
if(WIN32)
  # Windows builds take the decoder built for the target (velmora_brotlidec).
  include(${PROJECT_SOURCE_DIR}/cmake/brotli-mingw.cmake)
  set(VELMORA_BROTLIDEC velmora_brotlidec)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)
  set(VELMORA_BROTLIDEC PkgConfig::BROTLIDEC)
endif()

# The link rules alone, for the tools that only classify addresses.
add_library(velmora_link_rules STATIC link_class.cpp routing.cpp)
target_include_directories(velmora_link_rules PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(velmora_link_rules PUBLIC velmora_url)

set(VELMORA_EMBEDDED_UI ${CMAKE_CURRENT_BINARY_DIR}/embedded_ui.cpp)
velmora_embed_assets(OUTPUT ${VELMORA_EMBEDDED_UI} ROOT ${PROJECT_SOURCE_DIR}/ui FILES index.html)

add_library(velmora_shell STATIC
  assets.cpp
  config.cpp
  context.cpp
  page_access.cpp
  refresh.cpp
  setup.cpp
  title.cpp
  ${VELMORA_EMBEDDED_UI})
target_include_directories(velmora_shell PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(velmora_shell PUBLIC velmora_link_rules velmora_url PRIVATE ${VELMORA_BROTLIDEC})
set_property(SOURCE setup.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "VELMORA_START_URL=\"${VELMORA_START_URL}\"")
