# Rigid bodies, colliders and trigger volumes on Bullet, for the `platform` library. Include it
# from platform/CMakeLists.txt after add_library(platform ...). Bullet's own CMake package
# carries paths that do not resolve on Debian, so Bullet is found through pkg-config; the
# include paths of the imported target count as system paths, which keeps Bullet's headers out
# of our warnings. Only bullet_world.cpp includes them, so the link is private.
include(FindPkgConfig)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)

target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/physics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bullet_world.cpp
)
target_link_libraries(platform PRIVATE PkgConfig::BULLET)
