# The Debian package of the Linux build. The programs and the language module live
# together under /usr/lib/varnolet, since the module is found beside the real program;
# /usr/bin holds links to the programs. Then the desktop entry, the icon, the AppStream
# metainfo and the man pages. scripts/package builds it (`cpack -G DEB` in a build).

# The reverse-DNS name of the desktop entry, the icon and the metainfo.
set(VARNOLET_APP_ID org.varnolet.Varnolet)
set(VARNOLET_RELEASE_DATE 2026-12-16)
set(VARNOLET_RELEASE_DATE_RFC2822 "Wed, 16 Dec 2026 00:00:00 +0000")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER
    "The Varnolet developers <maintainers@users.noreply.c-seed-195f78be.example>")

file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/debian-package)
set(varnolet_dir lib/varnolet)
set(stage ${PROJECT_BINARY_DIR}/debian-package)
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(resources ${PROJECT_SOURCE_DIR}/app/resources)

install(TARGETS varnolet varnolet-scan RUNTIME DESTINATION ${varnolet_dir})
install(FILES ${VARNOLET_QVXENG_DLL} DESTINATION ${varnolet_dir})
foreach(program varnolet varnolet-scan)
  # Installed as the link itself: /usr/bin/varnolet -> ../lib/varnolet/varnolet.
  file(CREATE_LINK ../${varnolet_dir}/${program} ${stage}/${program} SYMBOLIC)
  install(FILES ${stage}/${program} DESTINATION bin)
endforeach()

configure_file(${packaging}/varnolet.desktop.in ${stage}/${VARNOLET_APP_ID}.desktop @ONLY)
configure_file(${packaging}/varnolet.metainfo.xml.in ${stage}/${VARNOLET_APP_ID}.metainfo.xml @ONLY)
install(FILES ${stage}/${VARNOLET_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${stage}/${VARNOLET_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${resources}/varnolet.svg DESTINATION share/icons/hicolor/scalable/apps
        RENAME ${VARNOLET_APP_ID}.svg)
foreach(size 16 32 48 256)
  install(FILES ${resources}/varnolet-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
          RENAME ${VARNOLET_APP_ID}.png)
endforeach()

# Man pages and the changelog are shipped compressed, without a time stamp in the gzip
# header, so that the same sources make the same package.
set(compressed)
function(varnolet_gzip source output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${source} ${output}
    DEPENDS ${source}
    VERBATIM)
  set(compressed ${compressed} ${output} PARENT_SCOPE)
endfunction()
foreach(page varnolet varnolet-scan)
  configure_file(${packaging}/man/${page}.1 ${stage}/${page}.1 @ONLY)
  varnolet_gzip(${stage}/${page}.1 ${stage}/${page}.1.gz)
  install(FILES ${stage}/${page}.1.gz DESTINATION share/man/man1)
endforeach()
configure_file(${packaging}/debian/changelog.in ${stage}/changelog @ONLY)
configure_file(${packaging}/debian/copyright.in ${stage}/copyright @ONLY)
varnolet_gzip(${stage}/changelog ${stage}/changelog.gz)
install(FILES ${stage}/changelog.gz ${stage}/copyright DESTINATION share/doc/varnolet)
add_custom_target(varnolet_package_files ALL DEPENDS ${compressed})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varnolet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libsmbclient is loaded at run time (SmbLibrary), so shlibdeps cannot see it: the newest
# function taken from it, smbc_getFunctionReaddirPlus2, came with Samba 4.12. setcap is
# what the postinst grants the ICMP capability with, as for Debian's ping.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsmbclient (>= 2:4.12.0+dfsg), libcap2-bin")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find shared disks, printers and files on the local network")
# CPack puts the summary on the first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Varnolet walks the Windows/SMB network neighbourhood, resolves each server,
sends it one ICMP echo request, and lists the shared disks or printers of
every host that answered, or the files on its shared disks whose names match
a wildcard mask, as UNC paths. A double-click opens a result.
.
The package holds the window program varnolet (Qt 6) and the command-line
scanner varnolet-scan.")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${packaging}/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
