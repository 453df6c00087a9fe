#include "platform/posix/lookup/SystemResolver.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <utility>

namespace platform {
namespace {

// How long a query waits for its answer before it leaves the thread to the loop: a
// hosts file or a LAN's DNS server answers well within it.
constexpr timespec kAnswerAtOnce{0, 3'000'000};

// What glibc works on: it must stay where it is until glibc is done with it.
struct Request {
    std::string name;
    addrinfo hints{};
    gaicb control{};
};

bool inProgress(Request& request) { return gai_error(&request.control) == EAI_INPROGRESS; }

void release(Request& request) {
    if (request.control.ar_result) freeaddrinfo(request.control.ar_result);
    request.control.ar_result = nullptr;
}

// Queries dropped while glibc still worked on them, until it is done. Only the loop's
// thread touches this list. It is never destroyed: at exit glibc's helper threads may
// still write into the requests it holds, which must not be freed under them.
std::vector<std::unique_ptr<Request>>& abandoned() {
    static auto* const requests = new std::vector<std::unique_ptr<Request>>(); // NOLINT(cppcoreguidelines-owning-memory)
    return *requests;
}

void reapAbandoned() {
    std::erase_if(abandoned(), [](const std::unique_ptr<Request>& request) {
        if (inProgress(*request)) return false;
        release(*request);
        return true;
    });
}

class GlibcQuery final : public ResolverQuery {
public:
    explicit GlibcQuery(const std::string& name) : request_(std::make_unique<Request>()) {
        reapAbandoned();
        request_->name = name;
        request_->hints.ai_family = AF_INET;
        request_->hints.ai_socktype = SOCK_STREAM;
        request_->control.ar_name = request_->name.c_str();
        request_->control.ar_request = &request_->hints;
        gaicb* list[] = {&request_->control};
        started_ = getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) == 0;
        if (started_) gai_suspend(list, 1, &kAnswerAtOnce);
    }
    GlibcQuery(const GlibcQuery&) = delete;
    GlibcQuery& operator=(const GlibcQuery&) = delete;

    ~GlibcQuery() override {
        if (!started_ || answer_) return;
        if (inProgress(*request_)) gai_cancel(&request_->control);
        if (inProgress(*request_)) {
            abandoned().push_back(std::move(request_));
            return;
        }
        release(*request_);
    }

    std::optional<std::vector<Ipv4Address>> answer() override {
        if (answer_) return answer_;
        if (!started_) return std::vector<Ipv4Address>{};
        if (inProgress(*request_)) return std::nullopt;
        std::vector<Ipv4Address> out;
        if (gai_error(&request_->control) == 0)
            for (const addrinfo* a = request_->control.ar_result; a; a = a->ai_next) {
                if (a->ai_family != AF_INET || a->ai_addrlen < sizeof(sockaddr_in)) continue;
                Ipv4Address address;
                std::memcpy(address.data(), &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr,
                            address.size());
                if (std::find(out.begin(), out.end(), address) == out.end()) out.push_back(address);
            }
        release(*request_);
        answer_ = std::move(out);
        return answer_;
    }

private:
    std::unique_ptr<Request> request_;
    bool started_ = false;
    std::optional<std::vector<Ipv4Address>> answer_;
};

} // namespace

std::unique_ptr<ResolverQuery> askSystemResolver(const std::string& name) {
    return std::make_unique<GlibcQuery>(name);
}

} // namespace platform
