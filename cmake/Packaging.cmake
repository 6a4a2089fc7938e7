# Debian package: `cpack -G DEB` in the build folder.
#   /opt/ostrell/{Ostrell,ostrell-cli,Trosset}   the programs
#   /opt/ostrell/libostrell_core.so              the library they share
#   /opt/ostrell/addOns/{images,programs}        their run-time folders, next to them
#   /usr/bin/{ostrell,ostrell-cli,trosset}       links to the programs
#   a desktop entry and its icon under /usr/share
#   /usr/lib/udev/rules.d/70-ostrell.rules       the boards' ports opened to the seat's user,
#                                                reloaded by the package's postinst and postrm
# The package's version is the revision stamped into its programs (read from
# the stamp when cpack runs, see CPackVersion.cmake.in).
# The programs find their folders next to their own path once links are
# resolved, so starting them through /usr/bin works.

set(OSTRELL_PACKAGE_DIR opt/ostrell)
# The package holds only the programs and their files: packing it (cpack,
# tst_debPackage) builds what it holds, not every test and benchmark first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

set(OSTRELL_PACKAGED_PROGRAMS ostrell-cli Trosset)
if(TARGET Ostrell)
  list(PREPEND OSTRELL_PACKAGED_PROGRAMS Ostrell)
endif()
install(TARGETS ${OSTRELL_PACKAGED_PROGRAMS} RUNTIME DESTINATION ${OSTRELL_PACKAGE_DIR})
# The core library the programs share sits beside them; they look for it there.
install(TARGETS ostrell_core LIBRARY DESTINATION ${OSTRELL_PACKAGE_DIR})
foreach(program ${OSTRELL_PACKAGED_PROGRAMS})
  set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN")
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/addOns/images DESTINATION ${OSTRELL_PACKAGE_DIR}/addOns)
# The upload script ships here; firmware images go in each user's own
# programs folder (or here, by an administrator).
install(DIRECTORY DESTINATION ${OSTRELL_PACKAGE_DIR}/addOns/programs)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/packaging/UploadProgram.sh DESTINATION ${OSTRELL_PACKAGE_DIR}/addOns/programs)

set(OSTRELL_LINK_DIR ${CMAKE_BINARY_DIR}/package-links)
file(MAKE_DIRECTORY ${OSTRELL_LINK_DIR})
foreach(program ${OSTRELL_PACKAGED_PROGRAMS})
  string(TOLOWER ${program} command)
  file(CREATE_LINK /${OSTRELL_PACKAGE_DIR}/${program} ${OSTRELL_LINK_DIR}/${command} SYMBOLIC)
  install(FILES ${OSTRELL_LINK_DIR}/${command} DESTINATION usr/bin)
endforeach()

if(TARGET Ostrell)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/ostrell.desktop DESTINATION usr/share/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/src/addOns/images/LogoKeldra.png
          DESTINATION usr/share/icons/hicolor/256x256/apps RENAME ostrell.png)
endif()

# Written from the board catalogue by the ostrell-cli just built.
set(OSTRELL_UDEV_RULE ${CMAKE_BINARY_DIR}/packaging/70-ostrell.rules)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
add_custom_command(OUTPUT ${OSTRELL_UDEV_RULE}
  # A sanitizer build's leak check at exit must not fail the build.
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:ostrell-cli> udev-rule ${OSTRELL_UDEV_RULE}
  DEPENDS ostrell-cli
  COMMENT "Writing the udev rule"
  VERBATIM)
add_custom_target(ostrell_udev_rule ALL DEPENDS ${OSTRELL_UDEV_RULE})
install(FILES ${OSTRELL_UDEV_RULE} DESTINATION usr/lib/udev/rules.d)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ostrell)
set(CPACK_PACKAGE_VENDOR Keldra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
configure_file(${PROJECT_SOURCE_DIR}/packaging/CPackVersion.cmake.in ${CMAKE_BINARY_DIR}/CPackVersion.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackVersion.cmake)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configuration and diagnostics tool for Keldra data-logger boards")
# One text: separate quoted parts would be joined with semicolons.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Ostrell reads and writes the channel configuration of Keldra data-logger boards over USB, shows their "
  "wireless settings, checks their data road, plots a channel live, saves the measures kept in their flash "
  "and updates their firmware. ostrell-cli does the same from a shell; Trosset updates the firmware alone.")
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Keldra <support@keldra.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The Qt, QCustomPlot and C++ runtime packages, found from what the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Our own library is in the package itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
# The flash tool that the upload script drives.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bossa-cli)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/postinst ${PROJECT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
