# make package: a Debian package of everything cmake --install puts into the
# prefix, installed under /usr. Its dependencies are read from the installed
# programs and libraries by dpkg-shlibdeps (SDL2, libpng, zlib and the C and
# C++ run-time libraries); libvarnek.so is found in the package itself.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quorrel developers")
set(CPACK_PACKAGE_CONTACT "The Quorrel developers <quorrel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small 3D arcade game, and the Varnek framework it is built on")
set(CPACK_PACKAGE_DESCRIPTION
    "Steer a rolling egg along an endless road nine lanes wide, collect coins, and avoid trees, rocks, fences and stone heads. The package also holds the Varnek application framework with its headers, CMake and pkg-config files, plug-ins and asset tool.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libpng brings zlib in; the build links it too, so it is named as well.
set(CPACK_DEBIAN_PACKAGE_DEPENDS zlib1g)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
# Tests and benchmarks are not installed; only the rules above are packaged.
set(CPACK_STRIP_FILES ON)
include(CPack)
