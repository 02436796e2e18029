# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads).
# Each .exe links libgcc and libstdc++ statically, so it needs no DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QMV_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QMV_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QMV_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QMV_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${QMV_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
# Tests run through Wine.
find_program(QMV_WINE wine)
if(QMV_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QMV_WINE})
endif()
