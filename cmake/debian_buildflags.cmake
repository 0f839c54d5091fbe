# QUILLON_DEBIAN_BUILDFLAGS: compile and link as Debian builds its packages, with the flags of
# dpkg-buildflags and every hardening feature on (DEB_BUILD_MAINT_OPTIONS=hardening=+all):
# -O2 -g, fortified C library calls, the stack protector, and a relocation table made read-only
# once the loader has bound every symbol at start (relro, bindnow). The `package` preset turns it
# on; the Debian package is built from there. Include it after project(), before the targets.
option(QUILLON_DEBIAN_BUILDFLAGS "Compile and link with dpkg-buildflags' flags, all hardening on" OFF)
if(QUILLON_DEBIAN_BUILDFLAGS)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    # From the source folder, so -ffile-prefix-map maps our own paths to ".".
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE _quillon_deb_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE
      COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  message(STATUS "Debian's build flags: ${_quillon_deb_CPPFLAGS} ${_quillon_deb_CXXFLAGS}; "
                 "linking: ${_quillon_deb_LDFLAGS}")
  string(APPEND CMAKE_CXX_FLAGS " ${_quillon_deb_CPPFLAGS} ${_quillon_deb_CXXFLAGS}")
  foreach(kind EXE SHARED MODULE)
    string(APPEND CMAKE_${kind}_LINKER_FLAGS " ${_quillon_deb_LDFLAGS}")
  endforeach()
endif()
