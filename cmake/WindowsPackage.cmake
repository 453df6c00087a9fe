# The shipped zip of a Windows build: varnolet.exe and qvxeng.DLL side by side at its
# top, stripped. `cmake --build <build> --target package` makes it;
# varnolet-win32.zip comes from the i686 build.
install(TARGETS varnolet RUNTIME DESTINATION .)
install(FILES ${VARNOLET_QVXENG_DLL} DESTINATION .)

set(CPACK_GENERATOR ZIP)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(VARNOLET_PACKAGE_NAME varnolet-win32)
else()
  set(VARNOLET_PACKAGE_NAME varnolet-win64)
endif()
set(CPACK_PACKAGE_FILE_NAME ${VARNOLET_PACKAGE_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
