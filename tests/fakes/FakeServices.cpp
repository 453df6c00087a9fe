/*
 * Implements the fakes that stand in for the platform services in tests. FakeServices creates one
 * fake per slot of the bundle and keeps a typed reference to it, so a test can script answers and
 * read the recorded calls while the code under test sees just the interfaces. The fakes log a
 * request before they answer it, so failed requests are recorded too.
 */
#include "tests/fakes/FakeServices.h"

#include <cstdlib>

namespace fakes {
namespace {

class FakeModule : public platform::LoadedModule {
public:
    explicit FakeModule(FakeLanguageModule& owner) : owner_(owner) {}
    // Counted in the owner, which outlives the module, so a test can compare freed with loaded.
    ~FakeModule() override { ++owner_.freed; }
    std::string loadString(unsigned id, std::size_t maxCharacters) override {
        if (owner_.throwOn && *owner_.throwOn == id) throw std::runtime_error("string table unreadable");
        // The strings are read from the owner at each call, not copied at load, so they must stay
        // set while a module is in use.
        const auto it = owner_.strings->find(id);
        if (it == owner_.strings->end()) return {};
        // Cut by characters, keeping UTF-8 sequences whole.
        std::size_t chars = 0;
        for (std::size_t i = 0; i < it->second.size(); ++i) {
            // Continuation bytes (10xxxxxx) are not counted. For "éa" and a limit of 1, the two
            // bytes of "é" count once, and the cut falls at index 2, before "a".
            if ((static_cast<unsigned char>(it->second[i]) & 0xC0) == 0x80) continue;
            if (chars++ == maxCharacters) return it->second.substr(0, i);
        }
        return it->second;
    }

private:
    FakeLanguageModule& owner_;
};

// The slot owns the fake; the returned reference stays valid as long as the slot is not reset or
// replaced.
template <typename Fake, typename Interface>
Fake& install(std::unique_ptr<Interface>& slot) {
    auto fake = std::make_unique<Fake>();
    Fake& ref = *fake;
    slot = std::move(fake);
    return ref;
}

} // namespace

std::vector<platform::Ipv4Address> FakeHostLookup::lookup(const char* name) {
    asked.emplace_back(name);
    const auto it = hosts.find(name);
    return it == hosts.end() ? std::vector<platform::Ipv4Address>{} : it->second;
}

int FakeIcmpSocket::exchange(const platform::EchoRequest& request) {
    requests.push_back(request);
    // Runs after the request is stored, so an exchange that throws here still shows up in
    // requests.
    if (before) before(request);
    const auto it = answers.find(request.host);
    return it == answers.end() ? 0 : it->second;
}

std::unique_ptr<platform::LoadedModule> FakeLanguageModule::load(const std::string& fileName) {
    fileNames.push_back(fileName);
    if (!strings) return nullptr;
    ++loaded;
    return std::make_unique<FakeModule>(*this);
}

void FakeProcessExit::exitProcess(int code) {
    // _Exit skips destructors and atexit handlers. The throw below also keeps the [[noreturn]]
    // promise, since neither path returns.
    if (really) std::_Exit(code);
    throw ProcessExited{code};
}

std::map<unsigned, std::string> englishTexts() {
    return {{1, "Scan"},
            {2, "Stop"},
            {3, "Disks"},
            {4, "Printers"},
            {5, "Files:"},
            {6, "Search subfolders"},
            {7, "Probing"},
            {8, "Scan finished"},
            {9, "Browsing the network..."},
            {10, "Tick disks, printers or files first."},
            {11, "The network could not be browsed."},
            {12, "Varnolet - network resource scanner"},
            {13, "Search criteria"},
            {14, "Exit"}};
}

// The initialisers fill the slots of services, which works because services is declared before the
// references and so is constructed first.
FakeServices::FakeServices()
    : network(install<MemoryNetwork>(services.network)),
      folders(install<MemoryFolders>(services.files)),
      hosts(install<FakeHostLookup>(services.hosts)),
      icmp(install<FakeIcmpSocket>(services.icmp)),
      shell(install<FakeShellOpen>(services.shell)),
      language(install<FakeLanguageModule>(services.language)),
      process(install<FakeProcessExit>(services.process)) {
    language.strings = englishTexts();
}

} // namespace fakes
