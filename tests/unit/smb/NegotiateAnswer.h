#pragma once
// An SMB2 NEGOTIATE answer in its frame, as a server sends it to the answer probe.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace test {

// Status, flags, command and dialect as given, then `extra` bytes of security blob.
inline std::vector<std::uint8_t> negotiateAnswer(std::uint16_t dialect, std::uint32_t status = 0,
                                                 std::uint32_t flags = 1, std::uint16_t command = 0,
                                                 std::size_t extra = 74) {
    std::vector<std::uint8_t> smb(64 + 64 + extra, 0);
    const auto put16 = [&](std::size_t at, std::uint16_t v) {
        smb[at] = static_cast<std::uint8_t>(v);
        smb[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        put16(at, static_cast<std::uint16_t>(v));
        put16(at + 2, static_cast<std::uint16_t>(v >> 16));
    };
    smb[0] = 0xFE;
    smb[1] = 'S';
    smb[2] = 'M';
    smb[3] = 'B';
    put16(4, 64);
    put32(8, status);
    put16(12, command);
    put16(14, 1); // credits granted
    put32(16, flags);
    put16(64, 65);
    put16(64 + 4, dialect);
    std::vector<std::uint8_t> frame(4 + smb.size(), 0);
    frame[2] = static_cast<std::uint8_t>(smb.size() >> 8);
    frame[3] = static_cast<std::uint8_t>(smb.size());
    std::copy(smb.begin(), smb.end(), frame.begin() + 4);
    return frame;
}

} // namespace test
