// A zip archive made by code, for the tests and fuzz seeds of what reads an archive's directory and
// its stored entries. Header-only and Qt-free, like ReproFiles.h.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qv {

// A zip archive of stored entries, each name with its bytes (the readers it feeds read names and
// stored bytes, not checksums); gap goes between its directory and end record, comment is the end
// record's.
inline std::string Zip(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& gap = "",
                       const std::string& comment = "") {
    const auto le = [](std::string& out, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xFF);
    };
    std::string body, directory;
    for (const auto& [name, bytes] : entries) {
        const auto offset = std::uint32_t(body.size());
        body += "PK\x03\x04";
        le(body, 10, 2), le(body, 0, 2), le(body, 0, 2), le(body, 0, 4), le(body, 0, 4);
        le(body, std::uint32_t(bytes.size()), 4), le(body, std::uint32_t(bytes.size()), 4);
        le(body, std::uint32_t(name.size()), 2), le(body, 0, 2);
        body += name + bytes;
        directory += "PK\x01\x02";
        le(directory, 20, 2), le(directory, 10, 2), le(directory, 0, 2), le(directory, 0, 2), le(directory, 0, 4);
        le(directory, 0, 4), le(directory, std::uint32_t(bytes.size()), 4), le(directory, std::uint32_t(bytes.size()), 4);
        le(directory, std::uint32_t(name.size()), 2), le(directory, 0, 2), le(directory, 0, 2), le(directory, 0, 2);
        le(directory, 0, 2), le(directory, 0, 4), le(directory, offset, 4);
        directory += name;
    }
    std::string end = "PK\x05\x06";
    le(end, 0, 4), le(end, std::uint32_t(entries.size()), 2), le(end, std::uint32_t(entries.size()), 2);
    le(end, std::uint32_t(directory.size()), 4), le(end, std::uint32_t(body.size()), 4);
    le(end, std::uint32_t(comment.size()), 2);
    return body + directory + gap + end + comment;
}

}  // namespace qv
