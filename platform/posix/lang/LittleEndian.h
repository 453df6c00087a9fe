#pragma once
// Bounds-checked little-endian reads from a byte span: an offset or length that does
// not fit yields nothing instead of reading past the data.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace platform {

inline std::optional<std::uint16_t> readU16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    if (offset > bytes.size() || bytes.size() - offset < 2) return std::nullopt;
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

inline std::optional<std::uint32_t> readU32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    if (offset > bytes.size() || bytes.size() - offset < 4) return std::nullopt;
    return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 | static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

// The `length` bytes at `offset`, or nothing when they are not all inside.
inline std::optional<std::span<const std::uint8_t>> subspan(std::span<const std::uint8_t> bytes, std::size_t offset,
                                                            std::size_t length) {
    if (offset > bytes.size() || bytes.size() - offset < length) return std::nullopt;
    return bytes.subspan(offset, length);
}

} // namespace platform
