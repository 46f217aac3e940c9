# The libraries of the input forms (src/streams/): ISA-L inflates gzip, libbz2 reads bzip2,
# libarchive the tar framing. The Windows build takes the static ones that .ci/mingw-deps builds
# (the toolchain file points pkg-config and the searches at them).
find_package(PkgConfig REQUIRED)
pkg_check_modules(RWPM_ISAL REQUIRED IMPORTED_TARGET libisal)
pkg_check_modules(RWPM_LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
find_path(RWPM_BZ2_INCLUDE NAMES bzlib.h REQUIRED)
find_library(RWPM_BZ2_LIBRARY NAMES bz2 REQUIRED)
target_link_libraries(rwpm PUBLIC PkgConfig::RWPM_LIBARCHIVE PkgConfig::RWPM_ISAL
  ${RWPM_BZ2_LIBRARY})
target_include_directories(rwpm PRIVATE ${RWPM_BZ2_INCLUDE})
