# The HDF5 library for the hours in ODIM_H5 (src/hours/odim_hour.cc), through pkg-config on both
# systems (the Windows build's from the prefix that .ci/mingw-deps builds; its hdf5.pc brings
# zlib, which the deflate filter needs). Required on Linux. A Windows build without it still
# builds: its HDF5 hours are never looked for (they count as missing), and content that is HDF5
# fails with I/O code 50. The chunk is inflated with the gzip form's ISA-L (cmake/readers.cmake)
# when the build has it, four times as fast as the library's own filter.
find_package(PkgConfig REQUIRED)
if(WIN32)
  pkg_check_modules(RWPM_HDF5 QUIET IMPORTED_TARGET hdf5)
else()
  pkg_check_modules(RWPM_HDF5 REQUIRED IMPORTED_TARGET hdf5)
endif()
set(RWPM_READS_HDF5 0)
set(RWPM_HDF5_ISAL 0)
if(TARGET PkgConfig::RWPM_HDF5)
  target_link_libraries(rwpm PUBLIC PkgConfig::RWPM_HDF5)
  # Debian's libhdf5 loads some thirty libraries (libcurl, GnuTLS, Kerberos ...): only a program
  # that calls into it should load them.
  if(NOT WIN32)
    target_link_options(rwpm INTERFACE "LINKER:--as-needed")
  endif()
  set(RWPM_READS_HDF5 1)
  if(TARGET rwpm_isal)
    set(RWPM_HDF5_ISAL 1)
  endif()
endif()
target_compile_definitions(rwpm PUBLIC RWPM_READS_HDF5=${RWPM_READS_HDF5}
  RWPM_HDF5_ISAL=${RWPM_HDF5_ISAL})
message(STATUS "HDF5 hours read: ${RWPM_READS_HDF5}, their chunks inflated by ISA-L: ${RWPM_HDF5_ISAL}")
