# What `cmake --install` puts where, and the packages CPack makes of it: a .deb on Linux
# (`cpack -G DEB`), a ZIP of one flat folder for Windows (`cpack -G ZIP` in build-win).
include(GNUInstallDirs)

set(RWPM_DOC_FILES
  ${CMAKE_SOURCE_DIR}/README.md
  ${CMAKE_SOURCE_DIR}/LICENSE
  ${CMAKE_SOURCE_DIR}/tests/data/ATTRIBUTION.md)

if(WIN32)
  # Windows users unpack the ZIP and start the .exe where it lies: everything in one folder.
  install(TARGETS rw_period_mean RUNTIME DESTINATION .)
  install(FILES ${RWPM_DOC_FILES} ${CMAKE_SOURCE_DIR}/doc/WINDOWS.txt DESTINATION .)
else()
  install(TARGETS rw_period_mean RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The Debian package's name, which may not hold "_", names its documentation folder.
  install(FILES ${RWPM_DOC_FILES} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/rw-period-mean)
  # Two real hours of the sample data, for the man page's first example.
  install(FILES ${CMAKE_SOURCE_DIR}/tests/data/raa01-rw_10000-1408030950-dwd---bin.gz
                ${CMAKE_SOURCE_DIR}/tests/data/raa01-rw_10000-1408102050-dwd---bin.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/rw-period-mean/examples)

  # Man pages go in gzipped, without a time stamp, so that the package's bytes depend on the
  # sources only.
  set(RWPM_MAN_PAGE ${CMAKE_SOURCE_DIR}/doc/rw_period_mean.1)
  find_program(RWPM_GZIP gzip)
  if(RWPM_GZIP)
    set(RWPM_MAN_PAGE_GZ ${CMAKE_BINARY_DIR}/rw_period_mean.1.gz)
    add_custom_command(
      OUTPUT ${RWPM_MAN_PAGE_GZ}
      COMMAND ${RWPM_GZIP} -9 -n -c ${RWPM_MAN_PAGE} > ${RWPM_MAN_PAGE_GZ}
      DEPENDS ${RWPM_MAN_PAGE}
      VERBATIM)
    add_custom_target(rwpm_man_page ALL DEPENDS ${RWPM_MAN_PAGE_GZ})
    set(RWPM_MAN_PAGE ${RWPM_MAN_PAGE_GZ})
  endif()
  install(FILES ${RWPM_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_PACKAGE_NAME rw-period-mean)
set(CPACK_PACKAGE_VENDOR "The rw_period_mean developers")
set(CPACK_PACKAGE_CONTACT "The rw_period_mean developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "mean daily precipitation sum of RADOLAN RW composites over a period")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# CPack puts the summary above this as the Description's first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "A console program for hydrologists. It reads the hourly precipitation
composites of the German weather service's RADOLAN RW product for a period
of whole days, sums them cell by cell, divides by the number of days and
writes the mean daily sum as an ESRI ASCII raster with its coordinate system
beside it. The dialogue is German; the answers may be typed or piped in.")
# Every library the program links is declared from the binary itself (dpkg-shlibdeps, package
# dpkg-dev), so a dependency added to the build reaches the package without an edit here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME rw_period_mean-${PROJECT_VERSION}-win64)
else()
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)
