/*
 * A plain record of four numeric codes and four text pointers, with the values that such codes and
 * the network calls' results take.
 */
#pragma once
// The WNet resource record and the constants the network code uses.
// Texts are UTF-8 on every platform; the Windows adapter converts at its edge.
#include <cstdint>

namespace platform {

struct NetResource {
    std::uint32_t dwScope = 0;
    std::uint32_t dwType = 0;
    std::uint32_t dwDisplayType = 0;
    std::uint32_t dwUsage = 0;
    // The record does not own its texts: a copy shares the pointers, so it is usable only while
    // the memory behind them lives. Null means the text is absent.
    const char* lpLocalName = nullptr;
    const char* lpRemoteName = nullptr;
    const char* lpComment = nullptr;
    const char* lpProvider = nullptr;
};

inline constexpr std::uint32_t RESOURCE_GLOBALNET = 2;
inline constexpr std::uint32_t RESOURCETYPE_ANY = 0;
inline constexpr std::uint32_t RESOURCETYPE_DISK = 1;
inline constexpr std::uint32_t RESOURCETYPE_PRINT = 2;
// The usage values are separate bits, so an entry can carry both, giving 3; test them with a mask,
// not for equality.
inline constexpr std::uint32_t RESOURCEUSAGE_CONNECTABLE = 1;
inline constexpr std::uint32_t RESOURCEUSAGE_CONTAINER = 2;
inline constexpr std::uint32_t RESOURCEDISPLAYTYPE_GENERIC = 0;
inline constexpr std::uint32_t RESOURCEDISPLAYTYPE_DOMAIN = 1;
inline constexpr std::uint32_t RESOURCEDISPLAYTYPE_SERVER = 2;
inline constexpr std::uint32_t RESOURCEDISPLAYTYPE_SHARE = 3;
inline constexpr std::uint32_t RESOURCEDISPLAYTYPE_NETWORK = 6;

inline constexpr std::uint32_t NO_ERROR = 0;
inline constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::uint32_t ERROR_BAD_NET_NAME = 67;
inline constexpr std::uint32_t ERROR_MORE_DATA = 234;
inline constexpr std::uint32_t ERROR_NO_MORE_ITEMS = 259;
inline constexpr std::uint32_t ERROR_BAD_NETPATH = 53;
inline constexpr std::uint32_t ERROR_NOT_CONTAINER = 1207;
inline constexpr std::uint32_t ERROR_NO_NETWORK = 1222;

} // namespace platform
