# deb_package.cmake - CPack's settings for the game's Debian package,
# fps-demo: section games, its dependencies read from the shared libraries
# the program links (dpkg-shlibdeps), the program stripped.  CPack makes
# nothing else: its source archive is refused (cpack_generator_check.cmake).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fps-demo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "fps-demo maintainers <maintainers@users.noreply.c-seed-e620185b.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small first-person 3D shooter with OpenGL 4.3")
# CPack indents each line for the control file; lines stay under 80.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Walk a tiled arena with a brick wall, a brick box and a monster box, and shoot"
  "fifty-three monkey-head targets before a turret does: each target hit"
  "bursts into a hundred pieces of debris.  Plain shots fly straight, and a"
  "heavier shot falls under gravity and bursts into two hundred."
  "Needs a graphics driver with OpenGL 4.3.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_PACKAGE_NAME fps-demo)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")

set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_generator_check.cmake)

# scripts/build_deb.sh runs cpack --preset deb, which writes the package
# into build-deb/.
include(CPack)
