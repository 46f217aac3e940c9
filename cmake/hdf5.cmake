# The HDF5 library for the hours in ODIM_H5 (src/hdf5/). The Windows build takes the
# static one that .ci/mingw-deps builds (its hdf5.pc brings zlib, which the deflate filter needs).
find_package(PkgConfig REQUIRED)
pkg_check_modules(RWPM_HDF5 REQUIRED IMPORTED_TARGET hdf5)
if(WIN32)
  target_link_libraries(rwpm PUBLIC PkgConfig::RWPM_HDF5)
else()
  # Debian's shared libhdf5 loads some thirty libraries for its S3 driver (libcurl, GnuTLS,
  # Kerberos ...), 18 MB of address space that reading a file image never calls; its static
  # archive brings only what is called, with zlib and libaec's szip.
  find_library(RWPM_HDF5_STATIC NAMES libhdf5.a HINTS ${RWPM_HDF5_LIBRARY_DIRS} NO_DEFAULT_PATH
               REQUIRED)
  find_library(RWPM_SZIP NAMES sz REQUIRED)
  find_library(RWPM_ZLIB NAMES z REQUIRED)
  target_include_directories(rwpm PUBLIC ${RWPM_HDF5_INCLUDE_DIRS})
  target_link_libraries(rwpm PUBLIC ${RWPM_HDF5_STATIC} ${RWPM_SZIP} ${RWPM_ZLIB} m dl)
endif()
