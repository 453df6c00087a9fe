/*
 * Loads recorded messages from VARNOLET_RECORDED_DIR for the discovery tests; the more specific
 * readers go through recorded(), so a file that cannot be read is reported in one place.
 */
#include "tests/unit/discovery/Recorded.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

std::string recorded(const std::string& name) {
    // Binary mode keeps the CR LF pairs as recorded on every platform; recordedBody() searches for
    // them.
    std::ifstream in(std::string(VARNOLET_RECORDED_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> recordedBytes(const std::string& name) {
    const std::string text = recorded(name);
    return {text.begin(), text.end()};
}

std::string recordedId(const std::string& what) {
    std::istringstream lines(recorded("ids.tsv"));
    for (std::string line; std::getline(lines, line);) {
        // The tab belongs to the prefix, so asking for "probe" does not match a longer key that
        // starts with it.
        if (line.rfind(what + "\t", 0) == 0) return line.substr(what.size() + 1);
    }
    ADD_FAILURE() << "no id for " << what;
    return {};
}

std::string recordedBody(const std::string& name) {
    const std::string answer = recorded(name);
    const std::size_t end = answer.find("\r\n\r\n");
    // Skips the four characters of the blank line; an answer without one has an empty body.
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}
