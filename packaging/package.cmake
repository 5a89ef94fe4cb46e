# The Debian package: `cpack -G DEB` in the build folder makes mosaikon_VERSION_ARCH.deb of
# everything `cmake --install` puts in place, under /usr, its dependencies read from the shared
# libraries the programs link (dpkg-shlibdeps). The desktop's caches of file types, desktop
# entries and icons are the triggers' of the packages that own them, so the staged install
# leaves them alone.
include(GNUInstallDirs)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog
               @ONLY)
find_program(MOSAIKON_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${MOSAIKON_GZIP} -9nkf ${PROJECT_BINARY_DIR}/packaging/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog
  COMMENT "Compressing the package's changelog")
add_custom_target(mosaikon_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/mosaikon COMPONENT mosaikon)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mosaikon)
set(CPACK_PACKAGE_VENDOR "MOSAIKON developers")
set(CPACK_PACKAGE_CONTACT "MOSAIKON developers <mosaikon@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "grow quilt fractals and paint them tiled over the window")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "MOSAIKON grows quilt fractals: the attractor of one doubly periodic
planar map, iterated point by point while the program is idle, its
visits counted in a grid over one period and painted as a tile repeated
over the window. Live Picture and Deep View show the quilt as it grows,
Explore offers sheets of random quilts, and pictures, deep pictures for
print and whole sessions are saved.

The command-line renderer mosaikon-render makes the same pictures
without a window, on every core, and splits one picture among many
machines.")
# Staged with DESTDIR, so that the install leaves the caches to the triggers, under /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The session type, the desktop entry and the icons take effect through these packages'
# triggers.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};mosaikon;/")
include(CPack)
