/*
 * Browses for SMB servers over multicast DNS. The constructor asks for the service type; ready()
 * adds the answers to browse_ and asks what is still open there, so each round of answers can lead
 * to further questions. asked_ and lastAsked_ decide between them what is sent and how long the
 * search stays busy.
 */
#include "platform/discovery/transport/MdnsSource.h"

#include <algorithm>
#include <random>

namespace platform {
namespace {

const net::Endpoint kMdnsGroup{{224, 0, 0, 251}, MDNS_PORT};
// Answers come within milliseconds; a follow-up question is not waited for past this.
constexpr std::chrono::milliseconds kAnswerWait{300};
// Follow-up questions asked in one search.
constexpr std::size_t kMaxQuestions = 2 * DNSSD_MAX_INSTANCES;

std::uint16_t randomId() {
    std::random_device random;
    // Never 0: legacy unicast answers echo the id, multicast answers carry 0.
    return static_cast<std::uint16_t>(1 + random() % 0xFFFF);
}

} // namespace

MdnsSource::MdnsSource(const std::vector<Ipv4Subnet>& interfaces) : sockets_(interfaces), id_(randomId()) {
    ask({smbServiceType(), DNS_TYPE_PTR}, DiscoveryClock::now());
}

void MdnsSource::ask(const DnsQuestion& question, DiscoveryClock::time_point now) {
    // asked_ holds the first question too, so that one counts towards the limit. Once it is full
    // lastAsked_ no longer moves, and the wait runs out.
    if (asked_.size() >= kMaxQuestions) return;
    asked_.push_back(question);
    lastAsked_ = now;
    const std::vector<std::uint8_t> query = dnsQuery(id_, question.name, question.type);
    sockets_.multicast(std::string_view(reinterpret_cast<const char*>(query.data()), query.size()), kMdnsGroup);
}

void MdnsSource::watch(std::vector<net::PollEntry>& entries) { sockets_.watch(entries); }

void MdnsSource::ready(std::span<const net::PollEntry> entries, DiscoveryClock::time_point now) {
    bool learned = false;
    sockets_.receive(entries, MDNS_MAX_DATAGRAM, [&](std::size_t, std::span<const std::uint8_t> datagram,
                                                     const net::Endpoint& from) {
        // Responders answer from the mDNS port; anything else is no answer.
        if (from.port != MDNS_PORT) return;
        if (const std::optional<std::vector<DnsRecord>> records = readDnsAnswer(datagram, id_)) {
            browse_.add(*records);
            learned = true;
        }
    });
    if (!learned) return;
    // Asked after the whole batch is read, so that every record in it counts. A question stays
    // open until answered, and without the look into asked_ it would be sent again after each
    // batch.
    for (const DnsQuestion& question : browse_.openQuestions())
        if (std::find(asked_.begin(), asked_.end(), question) == asked_.end()) ask(question, now);
}

DiscoveryClock::time_point MdnsSource::wakeUp() const {
    const DiscoveryClock::time_point settled = lastAsked_ + kAnswerWait;
    // A question sent at 1000 ms gives 1300 ms as the wake-up time; from then on there is nothing
    // to wake for.
    return DiscoveryClock::now() < settled ? settled : DiscoveryClock::time_point::max();
}

bool MdnsSource::busy(DiscoveryClock::time_point now) const {
    // Ends early once no question is open, and otherwise 300 ms after the last one sent.
    return now < lastAsked_ + kAnswerWait && !browse_.openQuestions().empty();
}

} // namespace platform
