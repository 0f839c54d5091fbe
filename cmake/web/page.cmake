# The game as a web site: quillon.js and quillon.wasm with the page around them, all in the
# build folder's root (build/web/): index.html, lessons.js, page.js, manifest.webmanifest, sw.js, icons/
# and quillon.data (the font, cut at build time by app/web/font_cut.py to the characters the game
# and its lessons draw). app/web/make_site.js copies the page's sources and writes the icons, the
# service worker, whose cache is named after the hash of every file of the site, and a .br and a
# .gz beside each file that compresses, which scripts/serve-web sends to a browser that takes them.
#
# The page's loop, QUILLON_WEB_LOOP:
#   main-loop  the browser calls one frame at a time (emscripten_set_main_loop); the default
#   asyncify   the game's own loop, suspended at each frame's end until the next animation
#              frame (ASYNCIFY); kept to compare the two: a third larger gzipped and slower to
#              its first picture, and a call into the game while it is suspended gives the page
#              a promise, so window.quillon's functions are synchronous in the main-loop form only

set(QUILLON_WEB_LOOP "main-loop" CACHE STRING "the page's loop: main-loop or asyncify")
set_property(CACHE QUILLON_WEB_LOOP PROPERTY STRINGS main-loop asyncify)
find_program(QUILLON_NODE node REQUIRED)
set(QUILLON_WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf CACHE FILEPATH
    "the font the page's game writes with (fonts-dejavu-core)")
# Debian's python3 (fontTools is Debian's python3-fonttools), not whichever python3 is first on
# the path.
find_program(QUILLON_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT QUILLON_PYTHON3)
  message(FATAL_ERROR "no /usr/bin/python3 to cut the page's font with: install python3-fonttools")
endif()
execute_process(COMMAND "${QUILLON_PYTHON3}" -c "import fontTools.subset" RESULT_VARIABLE no_fonttools
                OUTPUT_QUIET ERROR_QUIET)
if(no_fonttools)
  message(FATAL_ERROR "${QUILLON_PYTHON3} has no fontTools to cut the page's font with: install "
                      "python3-fonttools (scripts/web-packages.txt; scripts/web-deps.sh installs it)")
endif()

# quillon_web_page(target): links `target` as the page's program and builds the site beside it.
function(quillon_web_page target)
  set(site "${CMAKE_BINARY_DIR}")
  set(page "${PROJECT_SOURCE_DIR}/app/web")
  set_target_properties(${target} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${site}")

  # The font cut to what the game draws: the characters of its sources and lesson files, read
  # again whenever one of them changes.
  set(cut "${CMAKE_CURRENT_BINARY_DIR}/font/game-font.ttf")
  file(GLOB_RECURSE texts CONFIGURE_DEPENDS
    LIST_DIRECTORIES false
    "${PROJECT_SOURCE_DIR}/quiz/*.?pp" "${PROJECT_SOURCE_DIR}/classroom/*.?pp"
    "${PROJECT_SOURCE_DIR}/reactions/*.?pp" "${PROJECT_SOURCE_DIR}/screens/*.?pp"
    "${PROJECT_SOURCE_DIR}/scenes/*.?pp" "${PROJECT_SOURCE_DIR}/app/*.?pp"
    "${PROJECT_SOURCE_DIR}/platform/*.?pp" "${PROJECT_SOURCE_DIR}/data/*.toml"
    "${PROJECT_SOURCE_DIR}/data/*.txt")
  add_custom_command(
    OUTPUT "${cut}" "${cut}.chars"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/font"
    COMMAND "${QUILLON_PYTHON3}" "${page}/font_cut.py" "${QUILLON_WEB_FONT}" "${cut}" "${PROJECT_SOURCE_DIR}"
    DEPENDS "${page}/font_cut.py" "${QUILLON_WEB_FONT}" ${texts}
    COMMENT "The page's font cut to the game's characters"
    VERBATIM)
  add_custom_target(${target}_font DEPENDS "${cut}")
  add_dependencies(${target} ${target}_font)
  set(QUILLON_WEB_FONT_CUT "${cut}" CACHE INTERNAL "the page's font as cut")
  # The dollar signs of emscripten's library names do not survive CMake: a response file.
  set(rsp "${CMAKE_CURRENT_BINARY_DIR}/${target}-audio.rsp")
  file(WRITE "${rsp}" "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=['$autoResumeAudioContext','$dynCall']\n")
  target_link_options(${target} PRIVATE
    "@${rsp}"
    -sENVIRONMENT=web
    -sINITIAL_MEMORY=67108864
    -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString
    # The window front end finds the font where the machine's fonts are.
    "--preload-file=${cut}@${QUILLON_WEB_FONT}")
  if(QUILLON_WEB_LOOP STREQUAL "asyncify")
    target_compile_definitions(${target} PRIVATE QUILLON_WEB_ASYNCIFY)
    target_link_options(${target} PRIVATE -sASYNCIFY)
  elseif(NOT QUILLON_WEB_LOOP STREQUAL "main-loop")
    message(FATAL_ERROR "QUILLON_WEB_LOOP is main-loop or asyncify, not ${QUILLON_WEB_LOOP}")
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${rsp}" "${cut}")

  # Run once, not every frame: built for size (cmake/web/web.cmake says why not everything).
  foreach(cold scenes quiz screens)
    target_compile_options(${cold} PRIVATE -Oz)
  endforeach()
  set_source_files_properties(
    "${PROJECT_SOURCE_DIR}/app/game/game_start.cpp" "${PROJECT_SOURCE_DIR}/app/game/option_values.cpp"
    "${PROJECT_SOURCE_DIR}/app/browser/query_settings.cpp" "${PROJECT_SOURCE_DIR}/app/browser/page_main.cpp"
    TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -Oz)

  set(sources)
  foreach(name index.html lessons.js page.js manifest.webmanifest sw.template.js make_site.js)
    list(APPEND sources "${page}/${name}")
  endforeach()
  add_custom_command(
    OUTPUT "${site}/sw.js"
    COMMAND "${QUILLON_NODE}" "${page}/make_site.js" "${page}" "${site}"
    DEPENDS ${target} ${sources}
    COMMENT "The web site in ${site}"
    VERBATIM)
  add_custom_target(${target}_site ALL DEPENDS "${site}/sw.js")
endfunction()
