# Cross-compiling for 64-bit Windows with Debian's mingw-w64
# (g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The posix-thread flavour of the compiler is taken, as GoogleTest needs
# std::thread.  Where Wine is installed it runs the cross-built programs
# (the tests, the sample board maker).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUELDRAN_MINGW_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${QUELDRAN_MINGW_PREFIX}-gcc-posix
             ${QUELDRAN_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${QUELDRAN_MINGW_PREFIX}-g++-posix
             ${QUELDRAN_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${QUELDRAN_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUELDRAN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static C and C++ runtimes (and winpthread): the .exe runs on a bare
# Windows.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(QUELDRAN_WINE NAMES wine wine64)
if(QUELDRAN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUELDRAN_WINE})
endif()
