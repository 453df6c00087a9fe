/*
 * Joins PTR, SRV and A records into servers, over as many answers as arrive. add stores what it
 * learns in instances_ and addresses_, openQuestions derives from them what to ask next, the SRV
 * of an instance before the A of its host, and hosts lists the instances whose chain is complete.
 * Nothing stored is replaced: the first host of an instance and the first address of a host stay.
 */
#include "platform/discovery/DnsSdBrowse.h"

#include "platform/discovery/HostNames.h"

#include <algorithm>

namespace platform {
namespace {

bool validHostLabel(const std::string& label) {
    return !label.empty() && std::none_of(label.begin(), label.end(), [](char c) {
        // As unsigned, bytes from 0x80 up pass, so UTF-8 names are accepted. A signed char would
        // make them negative and fail the 0x20 test.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F || c == '\\' || c == '/';
    });
}

} // namespace

const DnsName& smbServiceType() {
    static const DnsName type{"_smb", "_tcp", "local"};
    return type;
}

// The pointer leads into addresses_, so it must not be kept across a call to add, which may move
// the elements.
const DnsSdBrowse::Address* DnsSdBrowse::addressOf(const DnsName& host) const {
    const auto found = std::find_if(addresses_.begin(), addresses_.end(),
                                    [&](const Address& a) { return sameDnsName(a.host, host); });
    return found == addresses_.end() ? nullptr : &*found;
}

void DnsSdBrowse::add(const std::vector<DnsRecord>& records) {
    for (const DnsRecord& record : records) {
        if (record.type == DNS_TYPE_PTR && sameDnsName(record.name, smbServiceType())) {
            const bool known = std::any_of(instances_.begin(), instances_.end(),
                                           [&](const Instance& i) { return sameDnsName(i.name, record.target); });
            if (!known && instances_.size() < DNSSD_MAX_INSTANCES) instances_.push_back({record.target, {}});
        }
    }
    // Then SRV and A, which may come in the same answer as the PTR that names them.
    for (const DnsRecord& record : records) {
        // An SRV counts only for an instance already named by a PTR. One that arrives in an
        // earlier answer than its PTR is dropped, and openQuestions asks for it once the instance
        // is known. An A record is kept even when no SRV has named its host yet.
        if (record.type == DNS_TYPE_SRV) {
            for (Instance& instance : instances_)
                if (instance.host.empty() && sameDnsName(instance.name, record.name) && !record.target.empty())
                    instance.host = record.target;
        } else if (record.type == DNS_TYPE_A && !addressOf(record.name) && addresses_.size() < DNSSD_MAX_INSTANCES) {
            addresses_.push_back({record.name, record.address});
        }
    }
}

std::vector<DnsQuestion> DnsSdBrowse::openQuestions() const {
    std::vector<DnsQuestion> questions;
    for (const Instance& instance : instances_) {
        DnsQuestion question = instance.host.empty() ? DnsQuestion{instance.name, DNS_TYPE_SRV}
                                                     : DnsQuestion{instance.host, DNS_TYPE_A};
        if (question.type == DNS_TYPE_A && addressOf(instance.host)) continue;
        // Two instances on one host need the same A record, so it is asked for once.
        if (std::find(questions.begin(), questions.end(), question) == questions.end())
            questions.push_back(std::move(question));
    }
    return questions;
}

std::vector<DiscoveredHost> DnsSdBrowse::hosts() const {
    std::vector<DiscoveredHost> out;
    for (const Instance& instance : instances_) {
        if (instance.host.empty()) continue;
        const Address* address = addressOf(instance.host);
        // front() needs a label: add stores no empty target, and instances without a host were
        // skipped above. `nas.local` gives `nas`.
        const std::string& name = instance.host.front();
        if (!address || !validHostLabel(name)) continue;
        if (std::any_of(out.begin(), out.end(), [&](const DiscoveredHost& h) { return sameHostName(h.name, name); }))
            continue;
        out.push_back({name, HostGroupKind::Workgroup, "", address->address});
    }
    return out;
}

} // namespace platform
