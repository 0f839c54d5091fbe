# The game as a web site: quillon.js and quillon.wasm with the page around them, all in the
# build folder's root (build/web/): index.html, lessons.js, page.js, manifest.webmanifest, sw.js, icons/
# and quillon.data (the font). app/web/make_site.js copies the page's sources and writes the
# icons and the service worker, whose cache is named after the hash of every file of the site.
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

# quillon_web_page(target): links `target` as the page's program and builds the site beside it.
function(quillon_web_page target)
  set(site "${CMAKE_BINARY_DIR}")
  set(page "${PROJECT_SOURCE_DIR}/app/web")
  set_target_properties(${target} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${site}")
  # The dollar signs of emscripten's library names do not survive CMake: a response file.
  set(rsp "${CMAKE_CURRENT_BINARY_DIR}/${target}-audio.rsp")
  file(WRITE "${rsp}" "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=['$autoResumeAudioContext','$dynCall']\n")
  target_link_options(${target} PRIVATE
    "@${rsp}"
    -sENVIRONMENT=web
    -sINITIAL_MEMORY=67108864
    -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString
    # The window front end finds the font where the machine's fonts are.
    "--preload-file=${QUILLON_WEB_FONT}@${QUILLON_WEB_FONT}")
  if(QUILLON_WEB_LOOP STREQUAL "asyncify")
    target_compile_definitions(${target} PRIVATE QUILLON_WEB_ASYNCIFY)
    target_link_options(${target} PRIVATE -sASYNCIFY)
  elseif(NOT QUILLON_WEB_LOOP STREQUAL "main-loop")
    message(FATAL_ERROR "QUILLON_WEB_LOOP is main-loop or asyncify, not ${QUILLON_WEB_LOOP}")
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${rsp}")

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
