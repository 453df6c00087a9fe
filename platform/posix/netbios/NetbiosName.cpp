#include "platform/posix/netbios/NetbiosName.h"

#include "platform/discovery/DnsMessage.h"

#include <utility>

namespace platform {
namespace {

constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kNameLength = 15;
constexpr std::size_t kEncodedLength = 32;
constexpr std::uint16_t kTypeNb = 0x0020;
constexpr std::uint16_t kClassIn = 0x0001;
// Opcode 0 (query), recursion desired, broadcast.
constexpr std::uint16_t kQueryFlags = 0x0110;
constexpr std::uint16_t kResponseBit = 0x8000;

std::uint16_t be16(std::span<const std::uint8_t> d, std::size_t at) {
    return static_cast<std::uint16_t>((d[at] << 8) | d[at + 1]);
}

void put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

// The one label of the name stored at `at` (an encoded NetBIOS name); `at` moves past
// the name as stored.
std::optional<std::string> readName(std::span<const std::uint8_t> d, std::size_t& at) {
    std::optional<DnsName> name = readDnsName(d, at);
    if (!name || name->size() != 1) return std::nullopt;
    return std::move(name->front());
}

} // namespace

bool isNetbiosName(std::string_view name) {
    if (name.empty() || name.size() > kNameLength) return false;
    for (const char c : name)
        if (c == '.' || c == '*' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

std::string encodeNetbiosName(std::string_view name, std::uint8_t suffix) {
    std::string padded(name.substr(0, kNameLength));
    for (char& c : padded)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    padded.resize(kNameLength, ' ');
    padded.push_back(static_cast<char>(suffix));
    std::string encoded;
    encoded.reserve(kEncodedLength);
    for (const char c : padded) {
        const auto byte = static_cast<unsigned char>(c);
        encoded.push_back(static_cast<char>('A' + (byte >> 4)));
        encoded.push_back(static_cast<char>('A' + (byte & 0x0F)));
    }
    return encoded;
}

std::vector<std::uint8_t> netbiosNameQuery(std::string_view name, std::uint16_t transactionId) {
    if (!isNetbiosName(name)) return {};
    std::vector<std::uint8_t> out;
    out.reserve(kHeaderSize + 1 + kEncodedLength + 1 + 4);
    put16(out, transactionId);
    put16(out, kQueryFlags);
    put16(out, 1); // one question
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    putDnsName(out, {encodeNetbiosName(name, NETBIOS_SERVER_SUFFIX)}); // no scope
    put16(out, kTypeNb);
    put16(out, kClassIn);
    return out;
}

std::optional<Ipv4Address> parseNetbiosNameReply(std::span<const std::uint8_t> d, std::uint16_t transactionId,
                                                  std::string_view name) {
    if (!isNetbiosName(name) || d.size() < kHeaderSize) return std::nullopt;
    const std::uint16_t flags = be16(d, 2);
    const bool isQueryAnswer = (flags & kResponseBit) && ((flags >> 11) & 0x0F) == 0 && (flags & 0x0F) == 0;
    if (be16(d, 0) != transactionId || !isQueryAnswer || be16(d, 6) == 0) return std::nullopt;

    std::size_t at = kHeaderSize;
    for (std::uint16_t questions = be16(d, 4); questions > 0; --questions) {
        if (!readName(d, at) || at + 4 > d.size()) return std::nullopt;
        at += 4;
    }
    const std::optional<std::string> answered = readName(d, at);
    if (!answered || *answered != encodeNetbiosName(name, NETBIOS_SERVER_SUFFIX)) return std::nullopt;
    // Type, class, time to live, data length; then flags and address pairs.
    if (at + 10 > d.size()) return std::nullopt;
    const std::uint16_t length = be16(d, at + 8);
    if (be16(d, at) != kTypeNb || be16(d, at + 2) != kClassIn || length < 6 || at + 10 + length > d.size())
        return std::nullopt;
    const std::size_t address = at + 10 + 2;
    return Ipv4Address{d[address], d[address + 1], d[address + 2], d[address + 3]};
}

} // namespace platform
