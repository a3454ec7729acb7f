# What `cmake --install` puts where, and the Debian package CPack builds from it.

install(TARGETS veltrin-korvi RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The shipped layout and phrases: defaults each user's own copies are seeded from.
install(FILES ${CMAKE_SOURCE_DIR}/resources/pset.txt ${CMAKE_SOURCE_DIR}/resources/settei.txt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/veltrin-korvi)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/org.veltrin.Korvi.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/org.veltrin.Korvi.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# An address under the reserved .invalid domain until a real one exists. (A new name for the
# setting: a build folder keeps a cached value of an old one.)
set(KORVI_DEB_MAINTAINER "Veltrin Korvi maintainers <maintainers@veltrin-korvi.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

# What Debian asks of every package: the copyright, the changelog and a manual page, the last
# two compressed without a time stamp so that a build gives the same bytes each time.
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/veltrin-korvi.1 ${CMAKE_BINARY_DIR}/packaging/veltrin-korvi.1 @ONLY)
foreach(page changelog veltrin-korvi.1)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${page}.gz
    COMMAND gzip -9nf -k ${CMAKE_BINARY_DIR}/packaging/${page}
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/${page} VERBATIM)
endforeach()
add_custom_target(korvi_package_docs ALL DEPENDS
  ${CMAKE_BINARY_DIR}/packaging/changelog.gz ${CMAKE_BINARY_DIR}/packaging/veltrin-korvi.1.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/veltrin-korvi)
install(FILES ${CMAKE_BINARY_DIR}/packaging/veltrin-korvi.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME veltrin-korvi)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/veltrin-korvi-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME veltrin-korvi.png)
endforeach()


set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veltrin-korvi)
set(CPACK_PACKAGE_VENDOR "Veltrin Korvi developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KORVI_DEB_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Japanese multiple-document text editor for Shift_JIS files")
# The long description, lines kept under 80 columns for the package tools.
set(CPACK_PACKAGE_DESCRIPTION
    "Veltrin Korvi edits plain-text files kept in Shift_JIS (code page 932), such\n\
as notes and letters written on Windows, in any number of document windows\n\
inside one frame. Its user interface is Japanese. Beside the frame stands a\n\
phrase palette: a click puts a stock phrase on the clipboard, ready to be\n\
pasted. The phrases and the window layout are kept per user.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KORVI_DEB_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program links against, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Printing loads the CUPS library itself on the first print, where dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcups2")
# Japanese captions need a Japanese font; Qt's own dialogs speak Japanese with its translations.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic, qt6-translations-l10n")
# Only for a Wayland session without an X server; on X11 it would pull in packages never used.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
set(CPACK_SOURCE_IGNORE_FILES "/build.*/;/\\\\.git/")
include(CPack)
