/*
 * Loads recorded SMB2 sessions from a directory tree that has one subdirectory per session. Each
 * .bin file there is one frame, with its direction in its name, and logon.txt holds the
 * credentials and the random values of the logon as lines of key and value. Tests get the names
 * from captureNames and pass each to loadCapture. Both sort what the directory yields, because its
 * order is unspecified and the tests address frames by position.
 */
#include "Captures.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using platform::smb2::Bytes;

Bytes readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <typename Array>
void hex(const std::string& text, Array& out) {
    // Two digits make one byte, so "0a1b" gives 0x0a, 0x1b. Text too short to fill the array makes
    // substr or stoul throw.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(std::stoul(text.substr(2 * i, 2), nullptr, 16));
}

} // namespace

std::vector<std::string> captureNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(VARNOLET_SMB2_CAPTURES)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

CapturedSession loadCapture(const std::string& name) {
    const fs::path dir = fs::path(VARNOLET_SMB2_CAPTURES) / name;
    CapturedSession session;
    session.name = name;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".bin") files.push_back(entry.path());
    // File names must sort in the order of the conversation, since this alone decides the frame
    // order.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
        session.frames.push_back({file.filename().string().find("-sent") != std::string::npos, readBytes(file)});
    std::ifstream logon(dir / "logon.txt");
    for (std::string line; std::getline(logon, line);) {
        const std::size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        // A key with nothing after it gets an empty value, as an empty password does.
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "clientChallenge") hex(value, session.randomness.clientChallenge);
        if (key == "exportedSessionKey") hex(value, session.randomness.exportedSessionKey);
        if (key == "time") session.randomness.time = std::stoull(value);
        if (key == "user") session.credentials.user = value;
        if (key == "password") session.credentials.password = value;
        if (key == "domain") session.credentials.domain = value;
    }
    return session;
}
