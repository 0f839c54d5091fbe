# Where an install puts the game, under GNUInstallDirs: the binary in games/ as Debian has
# games (QUILLON_INSTALL_GAMESDIR; /usr/games and /usr/local/games are on Debian's PATH, and
# `-DQUILLON_INSTALL_GAMESDIR=bin` suits a prefix such as ~/.local), the front ends the binary
# may load as modules in lib/quillon/ (QUILLON_MODULE_DIR), and the desktop files from data/.
# A prefix with spaces is fine throughout.
include(GNUInstallDirs)

set(QUILLON_INSTALL_GAMESDIR "games" CACHE STRING "Folder under the prefix for the game's binary")

set(QUILLON_MODULE_DIR "${CMAKE_INSTALL_LIBDIR}/quillon" CACHE STRING
    "Folder under the prefix for the modules the game loads (front ends)")

install(TARGETS quillon RUNTIME DESTINATION ${QUILLON_INSTALL_GAMESDIR})

# quillon_install_module(TARGET): a module the game loads at run time, installed beside the others.
function(quillon_install_module target)
  install(TARGETS ${target} LIBRARY DESTINATION ${QUILLON_MODULE_DIR})
endfunction()
