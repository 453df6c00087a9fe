/*
 * Reads and writes whole files as byte vectors and builds paths below the test module folder; a
 * file that cannot be opened or written ends in std::runtime_error.
 */
#pragma once
// Whole files as bytes, for the module tests.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // One check covers the open as well: writing to a stream that never opened leaves it failed.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

inline std::filesystem::path testModule(const char* name) {
    return std::filesystem::path(VARNOLET_TEST_MODULES) / name;
}
