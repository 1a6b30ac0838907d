# Cross-compiling the guide for 64-bit Windows with Debian's MinGW-w64
# (g++-mingw-w64-x86-64-posix): the POSIX threads flavour, whose C++
# run-time has std::thread, linked statically so that the program is one
# file that needs no DLL of the compiler beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KPG_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${KPG_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KPG_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KPG_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KPG_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
