# libsmbclient adapters (network neighbourhood, wildcard listings of UNC paths) and
# host-name lookup (system resolver, then NetBIOS): varnolet_posix_smb.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SMBCLIENT REQUIRED IMPORTED_TARGET smbclient)

add_library(varnolet_posix_smb STATIC
  BroadcastAddresses.cpp
  FolderCache.cpp
  HostAddresses.cpp
  HostReachability.cpp
  NetContainer.cpp
  NetbiosName.cpp
  NetbiosQuery.cpp
  PortProbe.cpp
  PosixHostLookup.cpp
  RecordEnumeration.cpp
  SmbContext.cpp
  SmbFolderSource.cpp
  SmbLibrary.cpp
  SmbNetworkEnumeration.cpp
  SmbResourceRecords.cpp
  SmbServices.cpp
  SmbSession.cpp
  SmbWildcardListing.cpp
  UncPattern.cpp)
# SmbUrl (UNC path to smb:// URL) lives with the system services.
target_link_libraries(varnolet_posix_smb PUBLIC varnolet_platform varnolet_posix_system ${CMAKE_DL_LIBS})
# The library itself is loaded at run time (SmbLibrary); only its header is used here.
target_include_directories(varnolet_posix_smb PUBLIC ${SMBCLIENT_INCLUDE_DIRS})
