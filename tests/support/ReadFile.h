#pragma once
// Reads a whole file for a test to compare or replay.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace yw_test {

/// Every byte of the file as it is; empty when it cannot be opened.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace yw_test
