# Where an install puts the game, under GNUInstallDirs: the binary in games/ as Debian has
# games (QUILLON_INSTALL_GAMESDIR; /usr/games and /usr/local/games are on Debian's PATH, and
# `-DQUILLON_INSTALL_GAMESDIR=bin` suits a prefix such as ~/.local), the game itself (quillon.so),
# the front ends and the review-status client the game loads as modules in the library folder's
# quillon/ (QUILLON_MODULE_DIR: lib/quillon/, or lib/x86_64-linux-gnu/quillon/ where the library
# folder is Debian's multiarch one, as for the prefix /usr), and the desktop files from data/. The
# modules are the game's own, not libraries for others: a folder of their own keeps them off the
# loader's search path. A prefix with spaces is fine throughout. Include it before data/, whose
# manual page names these folders.
include(GNUInstallDirs)

set(QUILLON_INSTALL_GAMESDIR "games" CACHE STRING "Folder under the prefix for the game's binary")

set(QUILLON_MODULE_DIR "${CMAKE_INSTALL_LIBDIR}/quillon" CACHE STRING
    "Folder under the prefix for the modules the game loads (front ends)")

install(TARGETS quillon RUNTIME DESTINATION ${QUILLON_INSTALL_GAMESDIR})

# quillon_install_module(TARGET): a module the game loads at run time, installed beside the others.
function(quillon_install_module target)
  install(TARGETS ${target} LIBRARY DESTINATION ${QUILLON_MODULE_DIR})
endfunction()

get_property(_quillon_modules GLOBAL PROPERTY QUILLON_MODULES)
foreach(module IN LISTS _quillon_modules)
  quillon_install_module(${module})
endforeach()

# The binary finds the game and its modules from its own folder, so an installed tree works
# wherever it is put (`cmake --install --prefix`, a package): the module folder as a path
# relative to the binary's folder, unless one of the two folders is given as an absolute path.
# The tests (modules_test) and the manual page read these two as well.
if(IS_ABSOLUTE "${QUILLON_MODULE_DIR}")
  set(QUILLON_MODULES_FROM_BINARY "${QUILLON_MODULE_DIR}")
elseif(IS_ABSOLUTE "${QUILLON_INSTALL_GAMESDIR}")
  set(QUILLON_MODULES_FROM_BINARY "${CMAKE_INSTALL_PREFIX}/${QUILLON_MODULE_DIR}")
else()
  file(RELATIVE_PATH QUILLON_MODULES_FROM_BINARY "/prefix/${QUILLON_INSTALL_GAMESDIR}"
       "/prefix/${QUILLON_MODULE_DIR}")
endif()
if(IS_ABSOLUTE "${QUILLON_MODULE_DIR}")
  set(QUILLON_MODULES_INSTALLED "${QUILLON_MODULE_DIR}")
else()
  set(QUILLON_MODULES_INSTALLED "${CMAKE_INSTALL_PREFIX}/${QUILLON_MODULE_DIR}")
endif()
# Without /proc the binary cannot see its own folder and takes the configured prefix's folder.
# Only the launcher looks: it hands the folder it found the game in to the game, which loads its
# modules from there.
target_compile_definitions(quillon PRIVATE
  QUILLON_MODULES_FROM_BINARY="${QUILLON_MODULES_FROM_BINARY}"
  QUILLON_MODULES_INSTALLED="${QUILLON_MODULES_INSTALLED}")

# The sample lessons, in the data folder's quillon/lessons/, where the game looks for an install's
# lessons: found from the folder it loads its modules from (the one quillon.so is in), as a path
# relative to it unless one of the two folders is absolute, so a moved install finds its own.
set(QUILLON_LESSONS_DIR "${CMAKE_INSTALL_DATADIR}/quillon/lessons" CACHE STRING
    "Folder under the prefix for the lessons shipped with the game")
install(FILES ${PROJECT_SOURCE_DIR}/data/lessons/the_planets.toml
              ${PROJECT_SOURCE_DIR}/data/lessons/More_capitals.csv
        DESTINATION ${QUILLON_LESSONS_DIR})
if(IS_ABSOLUTE "${QUILLON_LESSONS_DIR}")
  set(QUILLON_LESSONS_INSTALLED "${QUILLON_LESSONS_DIR}")
else()
  set(QUILLON_LESSONS_INSTALLED "${CMAKE_INSTALL_PREFIX}/${QUILLON_LESSONS_DIR}")
endif()
if(IS_ABSOLUTE "${QUILLON_LESSONS_DIR}" OR IS_ABSOLUTE "${QUILLON_MODULE_DIR}")
  set(QUILLON_LESSONS_FROM_MODULES "${QUILLON_LESSONS_INSTALLED}")
else()
  file(RELATIVE_PATH QUILLON_LESSONS_FROM_MODULES "/prefix/${QUILLON_MODULE_DIR}"
       "/prefix/${QUILLON_LESSONS_DIR}")
endif()
target_compile_definitions(quillon_app PRIVATE
  QUILLON_LESSONS_FROM_MODULES="${QUILLON_LESSONS_FROM_MODULES}")
