# Installing and packaging. `cmake --install` puts the programs in bin, their manual pages, the
# copyright notices and the changelog under share, and with the window program its desktop entry,
# AppStream metadata and icons. `cpack -G DEB` makes a Debian package of the same tree.
include(GNUInstallDirs)

# Directories as Debian wants them whatever the umask of whoever installs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The script runner needs no window and no sound, so it is installed on its own too.
install(TARGETS orvantilex-script RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(ORV_PROGRAMS orvantilex-script)
if(TARGET orvantilex)
  install(TARGETS orvantilex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  list(APPEND ORV_PROGRAMS orvantilex)
endif()
# A stripped install (cpack, install/strip) also drops the compiler's notes, as Debian's tools do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program ${ORV_PROGRAMS})
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\")
    endforeach()
  endif()")

# The package's version is the project's with a package release; the changelog's latest entry
# must name it, so a new version cannot go out with an old changelog.
set(ORV_PACKAGE_RELEASE 1)
set(ORV_PACKAGE_VERSION ${PROJECT_VERSION}-${ORV_PACKAGE_RELEASE})
file(STRINGS packaging/changelog ORV_CHANGELOG_TOP LIMIT_COUNT 1)
string(REPLACE "." "\\." ORV_VERSION_PATTERN "${ORV_PACKAGE_VERSION}")
if(NOT ORV_CHANGELOG_TOP MATCHES "^orvantilex \\(${ORV_VERSION_PATTERN}\\) ")
  message(FATAL_ERROR "packaging/changelog begins '${ORV_CHANGELOG_TOP}' but the package is "
    "${ORV_PACKAGE_VERSION}: add an entry for it at the top")
endif()

# Manual pages and the changelog are installed compressed; gzip -n keeps the file's name and time
# out, so every build makes the same bytes.
set(ORV_GZIPPED)
function(orv_gzip source output)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${CMAKE_SOURCE_DIR}/${source} ${CMAKE_BINARY_DIR}/packaging/${output}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source} VERBATIM)
  set(ORV_GZIPPED ${ORV_GZIPPED} ${CMAKE_BINARY_DIR}/packaging/${output} PARENT_SCOPE)
endfunction()
# Each program has its manual page, packaging/man/PROGRAM.1.
foreach(program ${ORV_PROGRAMS})
  orv_gzip(packaging/man/${program}.1 ${program}.1.gz)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
orv_gzip(packaging/changelog changelog.Debian.gz)
add_custom_target(orvantilex_docs ALL DEPENDS ${ORV_GZIPPED})

# The copyright file is in Debian's machine-readable form; FONT-NOTICE beside it tells what was
# taken from each font and how it was changed.
install(FILES packaging/copyright docs/FONT-NOTICE ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(ORV_APP_ID io.github.orvantilex.Orvantilex)
if(TARGET orvantilex)
  install(FILES packaging/${ORV_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES packaging/${ORV_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  # xscreensaver's settings dialog lists a hack of programs: with its options from this file,
  # found by the command's first word.
  install(FILES packaging/xscreensaver/orvantilex.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
  # The icons are drawn by tools/make_icon with the program's own emblem; the PNGs are kept in
  # packaging/icons so that installing needs no tool run.
  foreach(icon_size 16 22 24 32 48 64 128 256)
    install(FILES packaging/icons/orvantilex-${icon_size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${icon_size}x${icon_size}/apps
      RENAME orvantilex.png)
  endforeach()
endif()

if(BUILD_TESTING)
  add_test(NAME e2e_install_layout
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/install_layout.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  set_tests_properties(e2e_install_layout PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120 LABELS package)
  if(TARGET orvantilex)
    # Builds the .deb, installs it with apt in a fresh Debian root and runs both programs there;
    # 77 when the machine cannot (not root, no debootstrap, no mirror).
    add_test(NAME e2e_deb_install
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/deb_install.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
    set_tests_properties(e2e_deb_install PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 1800 LABELS package)
  endif()
  # The tree built as tools/test.sh builds it (GCC, clang, sanitizers, fuzz target; every warning
  # an error) in a Debian root of each of these releases, kept in the build folder: a newer
  # compiler's warnings fail here first. 77 when the machine cannot (not root, no mirror).
  set(ORV_RELEASE_ROOTS trixie CACHE STRING "Debian releases the release build test builds the tree in")
  foreach(release ${ORV_RELEASE_ROOTS})
    add_test(NAME e2e_release_build_${release}
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/release_build.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR} ${release})
    set_tests_properties(e2e_release_build_${release} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 1800 LABELS package)
  endforeach()
endif()

# A package without the window program would not be the program: the package comes with it.
if(TARGET orvantilex)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME orvantilex)
  set(CPACK_PACKAGE_VENDOR "Orvantilex developers")
  set(CPACK_PACKAGE_CONTACT "Orvantilex developers <orvantilex@users.noreply.invalid>")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop clock over a world map and Chinese perpetual calendar")
  # One paragraph a string; the lines are kept under 80 columns as Debian wants them.
  string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Orvantilex is a desktop clock and Chinese perpetual calendar as it ran full"
    "screen on a DOS PC with a VGA display, a mouse and the PC speaker, rebuilt"
    "pixel for pixel and second for second on an emulation of that machine and"
    "shown in a window, scaled by a whole factor."
    ""
    "The clock view shows an analog clock over a world map, with the time as"
    "digits and the date in Chinese; five pips sound before every full hour and"
    "a tone on the hour. The calendar view shows any Gregorian year from 1 to"
    "9999 on one page, with the Chinese lunar date of every day from 1901 to 2049."
    ""
    "The chime can be muted or kept quiet through the night, the clock can run as"
    "an X11 screensaver, and any year's page can be written as a PNG picture."
    "orvantilex-script runs the same program headless on a virtual clock, fed by"
    "a script of keys, clicks and waits, and takes shots of the screen.")
  set(CPACK_STRIP_FILES ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${ORV_PACKAGE_RELEASE})
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The homepage the AppStream metadata names too.
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://orvantilex.github.io/)
  # Depends comes from what the programs link, by dpkg-shlibdeps; cmake/cpack_checks.cmake
  # stops cpack when that tool is missing instead of making a package that cannot start.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/cpack_checks.cmake)
  include(CPack)
endif()
