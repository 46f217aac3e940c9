# Cross build for 64-bit Windows with Debian's mingw-w64 (package g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The posix thread model is the one whose libstdc++ has std::thread and std::mutex; everything
# of the compiler's own is linked statically, so the .exe needs no DLL beyond Windows' own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(RWPM_MINGW_TRIPLE x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${RWPM_MINGW_TRIPLE}-gcc-posix ${RWPM_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${RWPM_MINGW_TRIPLE}-g++-posix ${RWPM_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${RWPM_MINGW_TRIPLE}-windres)

# The libraries Debian has no mingw package of (bzip2, ISA-L, libarchive, HDF5) are built,
# static, by .ci/mingw-deps into one prefix, searched before the compiler's own tree; it holds
# Debian's static zlib too, so that no lookup takes zlib's DLL import library. Its pkg-config
# files are the only ones pkg-config sees here, never the host's.
if(NOT RWPM_WIN_DEPS_PREFIX)
  if(DEFINED ENV{RWPM_WIN_DEPS_PREFIX})
    set(RWPM_WIN_DEPS_PREFIX "$ENV{RWPM_WIN_DEPS_PREFIX}")
  else()
    set(RWPM_WIN_DEPS_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../build-win-deps/prefix")
  endif()
endif()
get_filename_component(RWPM_WIN_DEPS_PREFIX "${RWPM_WIN_DEPS_PREFIX}" ABSOLUTE)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RWPM_WIN_DEPS_PREFIX)
set(ENV{PKG_CONFIG_LIBDIR} "${RWPM_WIN_DEPS_PREFIX}/lib/pkgconfig")
unset(ENV{PKG_CONFIG_PATH})
# find_package(HDF5) takes the prefix's CMake package (its only HDF5 is the static one), not the
# host's h5cc.
set(HDF5_USE_STATIC_LIBRARIES ON)

# Libraries and headers come from the target's trees only; programs run at build time from the host.
set(CMAKE_FIND_ROOT_PATH ${RWPM_WIN_DEPS_PREFIX} /usr/${RWPM_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread linked in: no libgcc_s_seh-1.dll, libstdc++-6.dll or
# libwinpthread-1.dll beside the program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests run under wine when it is there.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(RWPM_WINE NAMES wine wine64)
  if(RWPM_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${RWPM_WINE})
  endif()
endif()
