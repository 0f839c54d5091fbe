# Where an install puts the game, under GNUInstallDirs: the binary in bin/, the front ends the
# binary may load as modules in lib/quillon/ (QUILLON_MODULE_DIR), and the desktop files from
# data/. A prefix with spaces is fine throughout.
include(GNUInstallDirs)

set(QUILLON_MODULE_DIR "${CMAKE_INSTALL_LIBDIR}/quillon" CACHE STRING
    "Folder under the prefix for the modules the game loads (front ends)")

install(TARGETS quillon RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# quillon_install_module(TARGET): a module the game loads at run time, installed beside the others.
function(quillon_install_module target)
  install(TARGETS ${target} LIBRARY DESTINATION ${QUILLON_MODULE_DIR})
endfunction()
