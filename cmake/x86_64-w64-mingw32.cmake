# 64-bit Windows, the build whose programs run here under wine64:
# cmake --preset windows-x86_64
set(VARNOLET_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

# Test programs run under wine64, in a Wine prefix of the build tree (never ~/.wine).
if(EXISTS /usr/lib/wine/wine64)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      /usr/bin/env WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all /usr/lib/wine/wine64)
endif()
