# What `cmake --install` puts where, and the Debian package made of it.
include(GNUInstallDirs)

# The reader finds linedemo (and the other programs an issue names) in its
# own folder, so the three go into one.
install(TARGETS reader mkissue linedemo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET prn2pdf)  # not in a cross build
  install(TARGETS prn2pdf RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES man/prn2pdf.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES man/reader.1 man/mkissue.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES man/linedemo.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The web edition that `mkissue web` makes a site of, where an installed
# mkissue finds it (../share/magazine/web beside its bin/).  scripts/build-web
# puts it into the build tree; scripts/package always does.
install(FILES ${CMAKE_BINARY_DIR}/bin/web/reader.js ${CMAKE_BINARY_DIR}/bin/web/page.html
        DESTINATION ${CMAKE_INSTALL_DATADIR}/magazine/web OPTIONAL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Magazine maintainers <magazine@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text-mode electronic magazine for the terminal")
set(CPACK_PACKAGE_DESCRIPTION
    "One issue of an electronic magazine: reader, a full-screen 80-column
viewer that carries the issue inside itself; linedemo, a companion program
the issue starts; mkissue, the publisher's tool that builds an issue
from a readable source; and prn2pdf, which lays out a captured printer
stream as a PDF.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
# The dependencies are the shared libraries the programs link, as
# dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET prn2pdf)
  # And what no library names: prn2pdf's monospace face with the
  # box-drawing characters.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
endif()
if(CMAKE_CROSSCOMPILING)
  # The arm64 programs are static: nothing to depend on.
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
