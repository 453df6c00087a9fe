#pragma once
// What a computer's name service answers to a NetBIOS name query, for the tests'
// stand-in responders.
#include "platform/HostLookup.h"

#include <cstdint>
#include <vector>

// A positive reply to `query` (same transaction, name copied from the question) that
// gives `address`.
inline std::vector<std::uint8_t> positiveNetbiosReply(const std::vector<std::uint8_t>& query,
                                                      platform::Ipv4Address address) {
    std::vector<std::uint8_t> out(query.begin(), query.begin() + 2);
    out.insert(out.end(), {0x85, 0x80, 0, 0, 0, 1, 0, 0, 0, 0});
    out.insert(out.end(), query.begin() + 12, query.begin() + 46);
    out.insert(out.end(), {0x00, 0x20, 0x00, 0x01, 0, 0, 0, 0, 0, 6, 0, 0});
    out.insert(out.end(), address.begin(), address.end());
    return out;
}
