// What a test reads back from disk: a file's bytes, or every file under a folder. Qt-free and
// header-only, so the tools' tests use it without the rest of the test doubles.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace qv {

// The whole file; empty when it is missing or cannot be read.
inline std::string ReadFileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file under root, by its path relative to root, with its bytes; empty when root is missing.
inline std::map<std::string, std::string> FileTree(const std::filesystem::path& root) {
    std::map<std::string, std::string> out;
    if (!std::filesystem::exists(root)) return out;
    for (const auto& f : std::filesystem::recursive_directory_iterator(root))
        if (f.is_regular_file()) out[std::filesystem::relative(f.path(), root).string()] = ReadFileBytes(f.path());
    return out;
}

}  // namespace qv
