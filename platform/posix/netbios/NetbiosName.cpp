/*
 * Builds the datagram that asks the network for a computer name and takes an IPv4 address out of
 * the reply. Both directions share one encoding: a reply counts only if its name equals a fresh
 * encoding of the name asked for. Nothing is kept between calls, so the caller passes the same
 * name and transaction id again for each datagram it reads.
 */
#include "platform/posix/netbios/NetbiosName.h"

#include "platform/discovery/DnsHeader.h"
#include "platform/discovery/DnsName.h"

#include <utility>

namespace platform {
namespace {

constexpr std::size_t kNameLength = 15;
constexpr std::size_t kEncodedLength = 32;
constexpr std::uint16_t kTypeNb = 0x0020;
constexpr std::uint16_t kClassIn = 0x0001;
// Opcode 0 (query), recursion desired, broadcast.
constexpr std::uint16_t kQueryFlags = 0x0110;
// Type, class, time to live, data length; then flags and address pairs.
constexpr std::size_t kRecordFields = 10;
constexpr std::size_t kAddressEntry = 6;

// The one label of the name stored at `at` (an encoded NetBIOS name); `at` moves past
// the name as stored.
std::optional<std::string> readName(std::span<const std::uint8_t> d, std::size_t& at) {
    std::optional<DnsName> name = readDnsName(d, at);
    // A NetBIOS scope would be stored as further labels, so a name that carries one gives nothing.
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
    // Padding comes before the suffix, so the suffix is the 16th byte even for a short name; 16
    // bytes then give 32 letters.
    padded.resize(kNameLength, ' ');
    padded.push_back(static_cast<char>(suffix));
    std::string encoded;
    encoded.reserve(kEncodedLength);
    for (const char c : padded) {
        const auto byte = static_cast<unsigned char>(c);
        // High half first: 'A' (0x41) becomes "EB", a blank (0x20) becomes "CA".
        encoded.push_back(static_cast<char>('A' + (byte >> 4)));
        encoded.push_back(static_cast<char>('A' + (byte & 0x0F)));
    }
    return encoded;
}

std::vector<std::uint8_t> netbiosNameQuery(std::string_view name, std::uint16_t transactionId) {
    if (!isNetbiosName(name)) return {};
    std::vector<std::uint8_t> out;
    out.reserve(DNS_HEADER_SIZE + 1 + kEncodedLength + 1 + 4);
    putDnsHeader(out, {.id = transactionId, .flags = kQueryFlags, .questions = 1});
    putDnsName(out, {encodeNetbiosName(name, NETBIOS_SERVER_SUFFIX)}); // no scope
    putDns16(out, kTypeNb);
    putDns16(out, kClassIn);
    return out;
}

std::optional<Ipv4Address> parseNetbiosNameReply(std::span<const std::uint8_t> d, std::uint16_t transactionId,
                                                  std::string_view name) {
    if (!isNetbiosName(name)) return std::nullopt;
    const std::optional<DnsHeader> header = readDnsHeader(d);
    if (!header || !answersQuery(*header, transactionId) || header->answers == 0) return std::nullopt;

    std::size_t at = DNS_HEADER_SIZE;
    if (!skipDnsQuestions(d, at, header->questions)) return std::nullopt;
    const std::optional<std::string> answered = readName(d, at);
    if (!answered || *answered != encodeNetbiosName(name, NETBIOS_SERVER_SUFFIX)) return std::nullopt;
    // The fixed fields must lie within the datagram before the length at offset 8 is read.
    if (at + kRecordFields > d.size()) return std::nullopt;
    const std::uint16_t length = readDns16(d, at + 8);
    // At least 6 bytes of data, all inside the datagram, keep the four address reads below in
    // bounds.
    if (readDns16(d, at) != kTypeNb || readDns16(d, at + 2) != kClassIn || length < kAddressEntry ||
        at + kRecordFields + length > d.size())
        return std::nullopt;
    // Skips the two bytes of flags: the address is bytes 12 to 15 counted from `at`.
    const std::size_t address = at + kRecordFields + 2;
    return Ipv4Address{d[address], d[address + 1], d[address + 2], d[address + 3]};
}

} // namespace platform
