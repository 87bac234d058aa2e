# Cross-building for Windows on Linux with Debian's mingw-w64, posix thread
# model (the win32 one has no std::thread or std::mutex). The architecture
# comes from VARNEK_MINGW_ARCH: x86_64 (default) or i686.
if(NOT VARNEK_MINGW_ARCH)
  set(VARNEK_MINGW_ARCH x86_64)
endif()
set(VARNEK_MINGW_ARCH ${VARNEK_MINGW_ARCH} CACHE STRING "x86_64 or i686")
set(triple ${VARNEK_MINGW_ARCH}-w64-mingw32)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${VARNEK_MINGW_ARCH})
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs built here run under wine: test discovery and ctest go through it,
# with no debugger started when one crashes (it would wait for nobody).
# The prefix lives in the build folder; the run-time libraries are found
# beside the programs and in bin/.
set(CMAKE_CROSSCOMPILING_EMULATOR
    /usr/bin/env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml,winedbg.exe=d WINEPATH=Z:${CMAKE_BINARY_DIR}/bin wine)
