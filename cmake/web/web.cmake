# The browser build (the `web` preset: emscripten, libraries from scripts/web-deps.sh). Included
# by the top CMakeLists.txt only when the compiler is emscripten; the native build never sees it.
#
# What the browser build changes, each for a named reason:
#   - include/ comes first on the include path: small shims for what emscripten's libc++ 13
#     lacks (<coroutine> lives under <experimental/>; no float std::to_chars).
#   - no threads: a program built with -pthread hung, so nothing links Threads; Threads::Threads
#     is an empty target here, and tests that start threads or fork are left out.
#   - exceptions are off by default in emscripten; the engine reports configuration errors
#     with them, so they are turned on, as WebAssembly's own (-fwasm-exceptions: no JavaScript
#     round trip at each call that may throw, and a tenth less code than emscripten's own).
#   - link-time optimisation across the game's libraries: a fiftieth less code.
#   - the code run every frame is built at -O2, not the release build's -O3: a hundredth less
#     of the page over the wire, and a frame's script time the same within what runs vary by.
#   - the test programs run under node with the real file system (preferences tests write files).
#   - the code run once, not every frame (the scenes' builders, the banks, the start-up's
#     command line and settings, the files), is built for size (-Oz; page.cmake lists it); the
#     rest stays at -O3, since -Oz throughout made a frame of the main menu cost 2.5 times the
#     script time.

if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "cmake/web/web.cmake is for the emscripten build only")
endif()

string(REPLACE "-O3" "-O2" CMAKE_C_FLAGS_RELEASE "${CMAKE_C_FLAGS_RELEASE}")
string(REPLACE "-O3" "-O2" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")

include_directories(BEFORE SYSTEM ${CMAKE_CURRENT_LIST_DIR}/include)
add_compile_options(-fwasm-exceptions)
# The coroutine shim uses the experimental names on purpose; clang 14 warns that they go in 15.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_compile_options(-flto)
add_link_options(-fwasm-exceptions -flto -sALLOW_MEMORY_GROWTH=1)

# quillon_web_node_program(target): a program run under node rather than in a page: it sees the
# real file system and its exit status is main's (the test programs).
function(quillon_web_node_program target)
  target_link_options(${target} PRIVATE -sEXIT_RUNTIME=1 -sNODERAWFS=1)
endfunction()

add_library(Threads::Threads INTERFACE IMPORTED)

# find_package(GTest) and pkg-config look in build/web-deps only (the preset points
# CMAKE_FIND_ROOT_PATH and PKG_CONFIG_LIBDIR there).
set(QUILLON_WEB_DEPS "${PROJECT_SOURCE_DIR}/build/web-deps" CACHE PATH "scripts/web-deps.sh's prefix")
if(NOT EXISTS "${QUILLON_WEB_DEPS}/versions.stamp")
  message(FATAL_ERROR "no libraries for the browser build in ${QUILLON_WEB_DEPS}: run scripts/web-deps.sh")
endif()

# CLI11 is headers only. The page's program does not link it (it reads its address's settings
# itself: app/browser/query_settings.cpp); the page's services' test under node does, to hold
# those settings to the command line's (tests/app/browser_web.cmake). The include folder gets the library's own folder alone, not the whole of
# the machine's /usr/include.
set(QUILLON_CLI11_HEADERS /usr/include/CLI CACHE PATH "CLI11's headers (libcli11-dev)")
if(NOT EXISTS "${QUILLON_CLI11_HEADERS}/CLI.hpp")
  message(FATAL_ERROR "no CLI11 headers in ${QUILLON_CLI11_HEADERS}: install libcli11-dev")
endif()
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/web-include")
file(CREATE_LINK "${QUILLON_CLI11_HEADERS}" "${CMAKE_BINARY_DIR}/web-include/CLI" SYMBOLIC)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_BINARY_DIR}/web-include")

# toml++ is headers only too: the record file is TOML (app/model/record_store.cpp). Without float
# std::to_chars in emscripten's libc++, it formats floats its own way (the record has none).
set(QUILLON_TOMLPLUSPLUS_HEADERS /usr/include/toml++ CACHE PATH "toml++'s headers (libtomlplusplus-dev)")
if(NOT EXISTS "${QUILLON_TOMLPLUSPLUS_HEADERS}/toml.h")
  message(FATAL_ERROR "no toml++ headers in ${QUILLON_TOMLPLUSPLUS_HEADERS}: install libtomlplusplus-dev")
endif()
file(CREATE_LINK "${QUILLON_TOMLPLUSPLUS_HEADERS}" "${CMAKE_BINARY_DIR}/web-include/toml++" SYMBOLIC)
add_library(tomlplusplus::tomlplusplus INTERFACE IMPORTED)
set_target_properties(tomlplusplus::tomlplusplus PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_BINARY_DIR}/web-include"
  INTERFACE_COMPILE_DEFINITIONS "TOML_FLOAT_CHARCONV=0")

include(${CMAKE_CURRENT_LIST_DIR}/page.cmake)
