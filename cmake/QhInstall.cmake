# What `cmake --install` puts where, and the Debian package CPack makes of it.
#
#   bin/quibra, bin/quibra-sheet
#   share/applications/<id>.desktop            the menu entry
#   share/metainfo/<id>.metainfo.xml           AppStream data for software centres
#   share/icons/hicolor/{NxN,scalable}/apps/   the icon
#   share/man/man1/quibra-sheet.1              the companion's manual page
#   share/quibra-harmonica/                    the program's installed data (the guide in help/)
#   share/doc/quibra-harmonica/copyright       the licence (GPL-3.0-or-later), as Debian keeps it
#
# The program tells the installed layout from the build tree by share/quibra-harmonica beside
# its bin/ folder (app/ProgramFolder): installed, it keeps its data in the user's data folder.
include(GNUInstallDirs)

set(QH_APP_ID io.github.quibra.QuibraHarmonica)
set(QH_DIST_DIR ${PROJECT_SOURCE_DIR}/dist)
set(QH_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/quibra-harmonica)

install(TARGETS quibra quibra-sheet RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# An empty list of folders makes the destination itself, so it exists even without a guide.
install(DIRECTORY DESTINATION ${QH_INSTALL_DATADIR})
foreach(guide ${PROJECT_SOURCE_DIR}/help ${PROJECT_SOURCE_DIR}/resources/help)
  if(IS_DIRECTORY ${guide})
    install(DIRECTORY ${guide}/ DESTINATION ${QH_INSTALL_DATADIR}/help PATTERN "*.sh" EXCLUDE)
  endif()
endforeach()

if(UNIX AND NOT APPLE)
  configure_file(${QH_DIST_DIR}/${QH_APP_ID}.metainfo.xml ${CMAKE_BINARY_DIR}/dist/${QH_APP_ID}.metainfo.xml @ONLY)
  configure_file(${QH_DIST_DIR}/quibra-sheet.1 ${CMAKE_BINARY_DIR}/dist/quibra-sheet.1 @ONLY)
  install(FILES ${QH_DIST_DIR}/${QH_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${QH_DIST_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quibra-harmonica)
  install(FILES ${CMAKE_BINARY_DIR}/dist/${QH_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${CMAKE_BINARY_DIR}/dist/quibra-sheet.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/quibra.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${QH_APP_ID}.svg)
  # The PNG renders of the same picture (dist/render-icons.sh).
  file(GLOB qh_icon_sizes RELATIVE ${QH_DIST_DIR}/icons ${QH_DIST_DIR}/icons/*x*)
  foreach(size ${qh_icon_sizes})
    install(FILES ${QH_DIST_DIR}/icons/${size}/${QH_APP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
  endforeach()
endif()

# ---- the Debian package (scripts/package.sh)
set(QH_PACKAGE_CONTACT "Quibra Harmonica developers <quibra-harmonica@users.noreply.github.com>"
    CACHE STRING "Maintainer of the Debian package")
set(CPACK_PACKAGE_NAME quibra-harmonica)
set(CPACK_PACKAGE_VENDOR "Quibra Harmonica developers")
set(CPACK_PACKAGE_CONTACT "${QH_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/COPYING)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "harmonica sight-reading and playing trainer")
set(CPACK_PACKAGE_DESCRIPTION
    "Quibra Harmonica writes a new random score for every exercise, within the range, key, time\n"
    "signature and note values of a lesson, demonstrates it with a metronome, and shows the\n"
    "holes of every note on a diagram of a chromatic, blues or tremolo harmonica. The companion\n"
    "command quibra-sheet writes practice sheets as PNG, PDF, MIDI or WAV files.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
# The shared libraries the binaries link come from dpkg-shlibdeps; what is loaded by name at
# run time is listed here: Qt's SVG plugins draw the icons, a General MIDI SoundFont gives the
# sound (MuseScore_General is in tune over the harmonica's range), the font shows the Chinese texts,
# Qt's translations put the standard buttons and dialogs in the interface language.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6svg6, musescore-general-soundfont-small | sf3-soundfont-gm | sf2-soundfont-gm, fonts-wqy-microhei, qt6-translations-l10n")
include(CPack)
