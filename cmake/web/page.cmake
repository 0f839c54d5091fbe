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
set(QUILLON_WEB_LINK_OPT "" CACHE STRING "the page's link optimisation, when not the build type's (-Os, -Oz)")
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

# quillon_web_for_size(TARGET SOURCE...): the sources (from the repository's root), compiled
# where TARGET is defined, are built for size (-Oz).
function(quillon_web_for_size where)
  list(TRANSFORM ARGN PREPEND "${PROJECT_SOURCE_DIR}/")
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${where} PROPERTIES COMPILE_OPTIONS -Oz)
endfunction()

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
    # The small allocator: the game allocates at start and at scene loads, not per frame.
    -sMALLOC=emmalloc
    # Runtime parts the page has no use for: the fetch's own IndexedDB cache (the review's
    # status is asked afresh) and text decoding for browsers without a TextDecoder.
    -sFETCH_SUPPORT_INDEXEDDB=0 -sTEXTDECODER=2
    # The window front end finds the font where the machine's fonts are.
    "--preload-file=${cut}@${QUILLON_WEB_FONT}")
  # The link's optimisation of the whole program (binaryen's passes): -O3, the release build's,
  # unless a build to compare says otherwise (-Os, -Oz).
  if(QUILLON_WEB_LINK_OPT)
    target_link_options(${target} PRIVATE ${QUILLON_WEB_LINK_OPT})
  endif()
  if(QUILLON_WEB_LOOP STREQUAL "asyncify")
    target_compile_definitions(${target} PRIVATE QUILLON_WEB_ASYNCIFY)
    target_link_options(${target} PRIVATE -sASYNCIFY)
  elseif(NOT QUILLON_WEB_LOOP STREQUAL "main-loop")
    message(FATAL_ERROR "QUILLON_WEB_LOOP is main-loop or asyncify, not ${QUILLON_WEB_LOOP}")
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${rsp}" "${cut}")

  # Built for size (cmake/web/web.cmake says why not everything): what runs once, at a scene's
  # load or at a save (the scenes' builders, the banks, the start-up, the files of the record,
  # the choices and the lessons, the page's storage) and the game's components, whose hooks do a
  # few comparisons a frame. What draws, mixes or steps each frame stays at -O3: the classroom's
  # model and figures, the draw list and its canvas, the mixer, the engine's tick.
  foreach(cold scenes quiz screens classroom reactions)
    target_compile_options(${cold} PRIVATE -Oz)
  endforeach()
  quillon_web_for_size(${target} app/game/game_start.cpp app/game/option_values.cpp
    app/browser/query_settings.cpp app/browser/page_main.cpp app/browser/indexed_db_sync.cpp
    app/browser/synced_prefs_store.cpp app/browser/synced_record_store.cpp
    app/browser/synced_choices_store.cpp app/browser/page_lessons.cpp app/browser/browser_services.cpp
    app/net/fetch_web_client.cpp)
  quillon_web_for_size(platform platform/durable_file.cpp platform/prefs_store.cpp
    platform/services.cpp)
  quillon_web_for_size(quillon_model app/model/lesson_file.cpp app/model/record_store.cpp
    app/model/record.cpp app/model/autoplay.cpp app/model/round_review.cpp
    app/model/input_router.cpp app/model/classroom_board.cpp app/model/choices_file.cpp
    app/model/captions.cpp)
  # The window's start, its input, its 2D layers of buttons and labels, and its files.
  quillon_web_for_size(quillon_window_core app/window/input_script.cpp app/window/lesson_fit.cpp
    app/window/window_icon.cpp app/window/library_lines.cpp app/window/sdl_video.cpp
    app/window/screenshots.cpp app/window/renderer_choice.cpp app/window/display.cpp
    app/window/window_frontend.cpp app/window/controls.cpp app/window/sdl_script_events.cpp
    app/window/ui_layer.cpp app/window/round_layer.cpp app/window/overlays.cpp
    app/window/captions_layer.cpp app/window/key_hints.cpp app/window/gamepad.cpp
    app/window/frame_figures.cpp app/window/pacing.cpp)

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
