add_library(varnolet_posix_system STATIC
  SystemServices.cpp
  PeLanguageModule.cpp
  PeStringTable.cpp
  Utf16ToUtf8.cpp
  XdgShellOpen.cpp
  SmbUrl.cpp
  ImmediateExit.cpp
  IcmpEchoSocket.cpp
  IcmpEchoRequest.cpp
  IcmpAnswer.cpp)
