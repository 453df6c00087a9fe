#pragma once
// A platform bundle over in-memory fakes, for building TForm1 in tests.
#include "platform/PlatformServices.h"
#include "tests/fakes/MemoryFolders.h"
#include "tests/fakes/MemoryNetwork.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fakes {

class FakeHostLookup : public platform::HostLookup {
public:
    std::map<std::string, std::vector<platform::Ipv4Address>> hosts;
    std::vector<std::string> asked;
    std::vector<platform::Ipv4Address> lookup(const char* name) override;
};

class FakeIcmpSocket : public platform::IcmpSocket {
public:
    // Bytes each address answers with; an address not listed stays silent (0).
    std::map<std::string, int> answers;
    // Called before answering; may throw to stand for a failing socket.
    std::function<void(const platform::EchoRequest&)> before;
    std::vector<platform::EchoRequest> requests;
    int exchange(const platform::EchoRequest& request) override;
};

class FakeShellOpen : public platform::ShellOpen {
public:
    // Whether the opener starts.
    bool succeed = true;
    std::vector<std::string> opened;
    // What each started opener would call on failing later, in order.
    std::vector<std::function<void()>> failLater;
    bool open(const std::string& file, std::function<void()> failedLater) override {
        opened.push_back(file);
        if (succeed) failLater.push_back(std::move(failedLater));
        return succeed;
    }
};

class FakeLanguageModule : public platform::LanguageModule {
public:
    // The module's strings; no module at all when empty.
    std::optional<std::map<unsigned, std::string>> strings;
    // Reading this string number throws.
    std::optional<unsigned> throwOn;
    int loaded = 0;
    int freed = 0;
    std::unique_ptr<platform::LoadedModule> load(const std::string& fileName) override;
    std::vector<std::string> fileNames;
};

// Thrown by FakeProcessExit, so that a test sees the exit and the process goes on.
struct ProcessExited {
    int code;
};

class FakeProcessExit : public platform::ProcessExit {
public:
    // When set, the process really ends (for death tests).
    bool really = false;
    [[noreturn]] void exitProcess(int code) override;
};

// The English texts of the shipped module.
std::map<unsigned, std::string> englishTexts();

struct FakeServices {
    FakeServices();
    platform::PlatformServices services;
    MemoryNetwork& network;
    MemoryFolders& folders;
    FakeHostLookup& hosts;
    FakeIcmpSocket& icmp;
    FakeShellOpen& shell;
    FakeLanguageModule& language;
    FakeProcessExit& process;
};

} // namespace fakes
