# The Debian package: `cpack -G DEB` in the package preset's build folder (build/package: Debian's
# flags with all hardening, the prefix /usr, so the modules go to Debian's multiarch library
# folder) writes quillon_<version>_<arch>.deb beside it. Packed from a build for another prefix,
# the modules land in /usr/lib/quillon, and CPack writes ldconfig calls for any file one folder
# below /usr/lib, which the game's own modules do not need. Its dependencies on shared libraries are worked out by
# dpkg-shlibdeps from the launcher, the game (quillon.so: Bullet, the C++ library and the rest)
# and the modules it loads (SDL2, ncurses and libcurl come in through them); the font the window
# draws its text with is named here, since the game only opens it by path.
set(CPACK_PACKAGE_NAME quillon)
set(CPACK_PACKAGE_VENDOR "The Quillon developers")
set(CPACK_PACKAGE_CONTACT "The Quillon developers <quillon@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "comic-horror classroom quiz game")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The long description of the control file (CPack indents it and marks the empty line).
set(CPACK_PACKAGE_DESCRIPTION "Gremble Quillon Scary School seats you in the classroom of a strict
teacher. Pick Math, Capitals or Countries and answer seven questions by
picking one of five answer bubbles; the teacher reacts to every answer.
Five right answers win the round. The rewards screen ends in a jump scare.

Plays in a window with a low-poly classroom and synthesized sound, in a
terminal, or headless for demos.")

include(CPack)
