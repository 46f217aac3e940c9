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

# Libraries and headers come from the target's tree only; programs run at build time from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${RWPM_MINGW_TRIPLE})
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
