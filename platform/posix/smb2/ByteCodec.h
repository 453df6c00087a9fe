#pragma once
// Little-endian fields of SMB2 and NTLM messages: a writer that appends to a buffer, and a
// reader that checks every read against the end of its bytes and remembers whether any
// read fell outside, so that a parser reads all its fields and then asks once.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform::smb2 {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

class ByteWriter {
public:
    explicit ByteWriter(Bytes& out) : out_(out) {}

    void u8(std::uint8_t value) { out_.push_back(value); }
    void u16(std::uint16_t value) { little(value, 2); }
    void u32(std::uint32_t value) { little(value, 4); }
    void u64(std::uint64_t value) { little(value, 8); }
    void bytes(ByteView value) { out_.insert(out_.end(), value.begin(), value.end()); }
    void zeros(std::size_t count) { out_.insert(out_.end(), count, 0); }
    // Pads with zeros to a multiple of `alignment`, counted from the start of the buffer.
    void align(std::size_t alignment) { zeros((alignment - out_.size() % alignment) % alignment); }
    std::size_t size() const { return out_.size(); }

    // Fields whose value is known only once later parts are written.
    void u16At(std::size_t offset, std::uint16_t value) { littleAt(offset, value, 2); }
    void u32At(std::size_t offset, std::uint32_t value) { littleAt(offset, value, 4); }

private:
    void little(std::uint64_t value, int count) {
        for (int i = 0; i < count; ++i) out_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    void littleAt(std::size_t offset, std::uint64_t value, int count) {
        for (int i = 0; i < count; ++i) out_.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
    }

    Bytes& out_;
};

class ByteReader {
public:
    explicit ByteReader(ByteView bytes) : bytes_(bytes) {}

    std::uint8_t u8(std::size_t at) { return static_cast<std::uint8_t>(little(at, 1)); }
    std::uint16_t u16(std::size_t at) { return static_cast<std::uint16_t>(little(at, 2)); }
    std::uint32_t u32(std::size_t at) { return static_cast<std::uint32_t>(little(at, 4)); }
    std::uint64_t u64(std::size_t at) { return little(at, 8); }
    // The `length` bytes at `at`; empty (and a failed reader) when they are not all inside.
    ByteView bytes(std::size_t at, std::size_t length) {
        if (!fits(at, length)) return {};
        return bytes_.subspan(at, length);
    }

    bool ok() const { return ok_; }
    std::size_t size() const { return bytes_.size(); }

private:
    bool fits(std::size_t at, std::size_t length) {
        if (at > bytes_.size() || bytes_.size() - at < length) ok_ = false;
        return ok_;
    }
    std::uint64_t little(std::size_t at, std::size_t count) {
        if (!fits(at, count)) return 0;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < count; ++i) value |= std::uint64_t{bytes_[at + i]} << (8 * i);
        return value;
    }

    ByteView bytes_;
    bool ok_ = true;
};

} // namespace platform::smb2
