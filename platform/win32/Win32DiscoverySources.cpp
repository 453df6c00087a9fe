#include "platform/win32/Win32DiscoverySources.h"

#include "platform/discovery/transport/SocketDiscoverySources.h"
#include "platform/win32/XmlLiteParser.h"

// Windows headers last: their macros would clash with names in our own headers.
#include <winsock2.h>

namespace platform::win32 {
namespace {

// Windows Sockets 2 (WSAPoll) for as long as the sources live.
class WinsockDiscoverySources final : public DiscoverySources {
public:
    WinsockDiscoverySources()
        : started_(WSAStartup(MAKEWORD(2, 2), &data_) == 0),
          sources_(std::make_unique<XmlLiteParser>(), nullptr) {}
    ~WinsockDiscoverySources() override {
        if (started_) WSACleanup();
    }
    WinsockDiscoverySources(const WinsockDiscoverySources&) = delete;
    WinsockDiscoverySources& operator=(const WinsockDiscoverySources&) = delete;

    // Without Windows Sockets the sources stay silent, like a source that cannot run.
    void start() override {
        if (started_) sources_.start();
    }
    const DiscoveryResults& results(const DiscoveryMeanwhile& meanwhile) override {
        return sources_.results(meanwhile);
    }
    const DiscoveryResults& soFar() override { return sources_.soFar(); }

private:
    WSADATA data_{};
    bool started_;
    SocketDiscoverySources sources_;
};

} // namespace

std::unique_ptr<DiscoverySources> makeWin32DiscoverySources() { return std::make_unique<WinsockDiscoverySources>(); }

} // namespace platform::win32
