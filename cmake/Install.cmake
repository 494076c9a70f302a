# Installs the whole program folder in one place and puts launchers on the PATH.
# The programs find their folder through their own executable, so the installed
# copy works from any current folder.
include(GNUInstallDirs)
# Fixed as lib/quillpad: the launchers find the folder relative to themselves.
set(QP_INSTALL_DIR lib/quillpad)

# temp.html is the preview's scratch file, written beside the program at run time.
install(DIRECTORY ${QP_PROGRAM_DIR}/ DESTINATION ${QP_INSTALL_DIR} USE_SOURCE_PERMISSIONS
        PATTERN "temp.html" EXCLUDE)
# The program folder is copied as a whole rather than installed target by
# target, so its ELF files are stripped here (as Debian's dh_strip would).
install(CODE "
  file(GLOB_RECURSE _qp_files \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QP_INSTALL_DIR}/*\")
  foreach(_f \${_qp_files})
    if(NOT IS_SYMLINK \"\${_f}\")
      file(READ \"\${_f}\" _magic LIMIT 4 HEX)
      if(_magic STREQUAL \"7f454c46\")
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
                                --remove-section=.note \"\${_f}\" RESULT_VARIABLE _rc)
        if(NOT _rc EQUAL 0)
          message(FATAL_ERROR \"strip \${_f} failed\")
        endif()
      endif()
    endif()
  endforeach()")
# Debian wants every shared object to name the C library; the preview module
# uses none of its symbols directly, so the linker would leave it out.
if(TARGET qp_webview)
  target_link_options(qp_webview PRIVATE "LINKER:--push-state,--no-as-needed,-lc,--pop-state")
endif()
install(PROGRAMS ${CMAKE_SOURCE_DIR}/data/launchers/quillpad ${CMAKE_SOURCE_DIR}/data/launchers/pexamo
        DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/quillpad.desktop ${CMAKE_SOURCE_DIR}/data/desktop/pexamo.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/icons/quillpad.svg ${CMAKE_SOURCE_DIR}/data/icons/pexamo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Manual pages and the package's copyright and changelog, where Debian keeps
# them; compressed without a time stamp so that builds are reproducible.
set(QP_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
set(QP_GZIPPED)
foreach(_f man/quillpad.1 man/pexamo.1 debian/changelog)
  get_filename_component(_n ${_f} NAME)
  add_custom_command(OUTPUT ${QP_PACKAGE_DIR}/${_n}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QP_PACKAGE_DIR}
    COMMAND sh -c "gzip -9n -c '${CMAKE_SOURCE_DIR}/data/${_f}' > '${QP_PACKAGE_DIR}/${_n}.gz'"
    DEPENDS ${CMAKE_SOURCE_DIR}/data/${_f} VERBATIM)
  list(APPEND QP_GZIPPED ${QP_PACKAGE_DIR}/${_n}.gz)
endforeach()
add_custom_target(qp_package_files ALL DEPENDS ${QP_GZIPPED})
install(FILES ${QP_PACKAGE_DIR}/quillpad.1.gz ${QP_PACKAGE_DIR}/pexamo.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/data/debian/copyright ${QP_PACKAGE_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillpad)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillpad)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quillpad-Team <team@quillpad.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Schneller Code-Editor und Betrachter, mit dem Regex-Tester Pexamo")
set(CPACK_PACKAGE_DESCRIPTION
    "Quillpad zeigt und bearbeitet Quelltexte mit Hervorhebung für zehn Sprachen
(PHP, HTML, SQL, JavaScript, Perl, CSS, C++, Pascal, Visual Basic, Java) und
zeigt Bilder. Dazu kommen eine HTML-Vorschau, Suche mit Fundstellenliste,
Code-Vervollständigung, Plugins, Druck und eine deutsche Hilfe (F1).
Mitgeliefert wird Pexamo, ein Tester für reguläre Ausdrücke.")
# Debian packages install under /usr; /usr/local belongs to the local administrator.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# F1 hands Quillpad.chm to the desktop's opener, which needs a CHM viewer.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xchm, xdg-utils")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
# What the shared-library scan cannot see: the German translations, the fonts
# and the platform plug-ins that Qt loads at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, fonts-liberation, qt6-qpa-plugins")
include(CPack)
