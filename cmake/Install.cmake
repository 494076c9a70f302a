# Installs the whole program folder in one place and puts launchers on the PATH.
# The programs find their folder through their own executable, so the installed
# copy works from any current folder.
include(GNUInstallDirs)
# Fixed as lib/quillpad: the launchers find the folder relative to themselves.
set(QP_INSTALL_DIR lib/quillpad)

# temp.html is the preview's scratch file, written beside the program at run time.
install(DIRECTORY ${QP_PROGRAM_DIR}/ DESTINATION ${QP_INSTALL_DIR} USE_SOURCE_PERMISSIONS
        PATTERN "temp.html" EXCLUDE)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/data/launchers/quillpad ${CMAKE_SOURCE_DIR}/data/launchers/pexamo
        DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/quillpad.desktop ${CMAKE_SOURCE_DIR}/data/desktop/pexamo.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/icons/quillpad.svg ${CMAKE_SOURCE_DIR}/data/icons/pexamo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillpad)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quillpad-Team <team@quillpad.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Schneller Code-Editor und Betrachter, mit dem Regex-Tester Pexamo")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr/local)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
# The run-time libraries of Qt 6 (widgets, printing, web engine) and libjpeg; QScintilla is linked in.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6widgets6, libqt6printsupport6, libqt6webenginewidgets6, libjpeg62-turbo, qt6-translations-l10n, fonts-liberation, qt6-qpa-plugins")
include(CPack)
