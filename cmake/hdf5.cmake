# The HDF5 library for the hours in ODIM_H5 (src/hours/odim_hour.cc): required on Linux. A
# Windows build links the static library that the cross compiler's tree has, and still builds
# without it: HDF5 hours are then never looked for there (they count as missing), and content
# that is HDF5 fails with I/O code 50.
if(WIN32)
  find_path(RWPM_HDF5_INCLUDE NAMES hdf5.h)
  find_library(RWPM_HDF5_LIBRARY NAMES hdf5 libhdf5)
  if(RWPM_HDF5_INCLUDE AND RWPM_HDF5_LIBRARY)
    add_library(rwpm_hdf5 INTERFACE)
    target_include_directories(rwpm_hdf5 INTERFACE ${RWPM_HDF5_INCLUDE})
    target_link_libraries(rwpm_hdf5 INTERFACE ${RWPM_HDF5_LIBRARY} shlwapi)
  endif()
else()
  # Debian's libhdf5-dev: pkg-config, since CMake's FindHDF5 needs the C language enabled.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(RWPM_HDF5 REQUIRED IMPORTED_TARGET hdf5)
  add_library(rwpm_hdf5 ALIAS PkgConfig::RWPM_HDF5)
endif()
if(TARGET rwpm_hdf5)
  target_link_libraries(rwpm PUBLIC rwpm_hdf5)
  target_compile_definitions(rwpm PUBLIC RWPM_READS_HDF5=1)
else()
  target_compile_definitions(rwpm PUBLIC RWPM_READS_HDF5=0)
endif()
