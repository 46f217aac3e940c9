# The libraries of the input forms (src/hours/): ISA-L inflates gzip, libbz2 reads bzip2,
# libarchive the tar framing. Required on Linux. A Windows build without them still builds: the
# forms whose library is missing are never looked for there (their hours count as missing), and
# content that needs one fails with I/O code 50.
find_package(PkgConfig)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(RWPM_ISAL IMPORTED_TARGET libisal)
  pkg_check_modules(RWPM_LIBARCHIVE IMPORTED_TARGET libarchive)
endif()
find_library(RWPM_BZ2_LIBRARY NAMES bz2)
find_path(RWPM_BZ2_INCLUDE NAMES bzlib.h)

set(RWPM_READS_GZIP 0)
set(RWPM_READS_BZIP2 0)
set(RWPM_READS_TAR 0)
if(RWPM_ISAL_FOUND)
  target_link_libraries(rwpm PUBLIC PkgConfig::RWPM_ISAL)
  set(RWPM_READS_GZIP 1)
endif()
if(RWPM_BZ2_LIBRARY AND RWPM_BZ2_INCLUDE)
  target_link_libraries(rwpm PUBLIC ${RWPM_BZ2_LIBRARY})
  target_include_directories(rwpm PRIVATE ${RWPM_BZ2_INCLUDE})
  set(RWPM_READS_BZIP2 1)
endif()
if(RWPM_LIBARCHIVE_FOUND)
  target_link_libraries(rwpm PUBLIC PkgConfig::RWPM_LIBARCHIVE)
  set(RWPM_READS_TAR 1)
endif()
if(NOT WIN32 AND NOT (RWPM_READS_GZIP AND RWPM_READS_BZIP2 AND RWPM_READS_TAR))
  message(FATAL_ERROR "libisal-dev, libbz2-dev and libarchive-dev are needed")
endif()
target_compile_definitions(rwpm PUBLIC RWPM_READS_GZIP=${RWPM_READS_GZIP}
  RWPM_READS_BZIP2=${RWPM_READS_BZIP2} RWPM_READS_TAR=${RWPM_READS_TAR})
message(STATUS "Input forms: gzip ${RWPM_READS_GZIP}, bzip2 ${RWPM_READS_BZIP2}, tar ${RWPM_READS_TAR}")
