# Shared part of the mingw-w64 toolchain files: include it after setting
# VARNOLET_MINGW_TRIPLE and CMAKE_SYSTEM_PROCESSOR.
set(CMAKE_SYSTEM_NAME Windows)

# The posix thread model: the win32 one has no std::mutex or std::thread.
set(CMAKE_C_COMPILER /usr/bin/${VARNOLET_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER /usr/bin/${VARNOLET_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER /usr/bin/${VARNOLET_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VARNOLET_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Fully static: the programs then need nothing but system DLLs (and the language
# module), not even libwinpthread-1.dll.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# The language module is built for the target's machine type: a 64-bit process
# cannot load a 32-bit library (LoadLibrary fails with 193, ERROR_BAD_EXE_FORMAT).
set(VARNOLET_WINDRES ${CMAKE_RC_COMPILER} CACHE FILEPATH "Resource compiler of the language module")
set(VARNOLET_PE_LINKER /usr/bin/${VARNOLET_MINGW_TRIPLE}-ld CACHE FILEPATH "Linker of the language module")
