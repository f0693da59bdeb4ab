// A manual far larger than the real one, for the viewer's tests and its bench: a valid PDF of one
// page that also holds a stream no page uses, written sparse, so that a file of a gigabyte takes
// next to no room on the disc; PDFs of a page tree of any shape, as a table or object streams
// place their objects. And what a process holds of memory, as the system counts it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/types.h>

namespace qv {

// A cross-reference table's line for an object at offset.
inline std::string TableEntry(std::int64_t offset) {
    char line[21];
    std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(offset));
    return line;
}

inline std::filesystem::path WriteLargeManual(const std::filesystem::path& folder, std::int64_t streamBytes) {
    const std::filesystem::path file = folder / "large.pdf";
    std::ofstream out(file, std::ios::binary);
    std::vector<std::int64_t> offsets;
    const auto object = [&](const std::string& text) {
        offsets.push_back(std::int64_t(out.tellp()));
        out << offsets.size() << " 0 obj\n" << text << "\nendobj\n";
    };
    out << "%PDF-1.4\n";
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>");
    const std::string drawing = "0 0 1 rg 100 100 300 300 re f";
    object("<< /Length " + std::to_string(drawing.size()) + " >>\nstream\n" + drawing + "\nendstream");
    offsets.push_back(std::int64_t(out.tellp()));
    out << "5 0 obj\n<< /Length " << streamBytes << " >>\nstream\n";
    out.seekp(streamBytes, std::ios::cur);
    out << "\nendstream\nendobj\n";
    const std::int64_t table = out.tellp();
    out << "xref\n0 6\n0000000000 65535 f \n";
    for (const std::int64_t offset : offsets) out << TableEntry(offset);
    out << "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" << table << "\n%%EOF\n";
    return file;
}

// A PDF of objects (numbered from 1, the first the catalog), each placed by a cross-reference table
// as QPdfWriter writes one; with inStreams, in object streams placed by a cross-reference stream
// instead (PDF 1.5, unfiltered), where a page takes a few bytes.
inline std::filesystem::path WritePdf(const std::filesystem::path& file, const std::vector<std::string>& objects,
                                      bool inStreams = false) {
    std::ofstream out(file, std::ios::binary);
    out << "%PDF-1.5\n";
    if (!inStreams) {
        std::vector<std::int64_t> offsets;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            offsets.push_back(std::int64_t(out.tellp()));
            out << i + 1 << " 0 obj\n" << objects[i] << "\nendobj\n";
        }
        const std::int64_t table = out.tellp();
        out << "xref\n0 " << objects.size() + 1 << "\n0000000000 65535 f \n";
        for (const std::int64_t offset : offsets) out << TableEntry(offset);
        out << "trailer\n<< /Size " << objects.size() + 1 << " /Root 1 0 R >>\nstartxref\n" << table << "\n%%EOF\n";
        return file;
    }
    // Streams of up to 1000 objects each, numbered after the objects; the table's stream last.
    constexpr std::size_t kPerStream = 1000;
    const std::size_t streams = (objects.size() + kPerStream - 1) / kPerStream;
    std::vector<std::int64_t> streamAt;
    for (std::size_t s = 0; s < streams; ++s) {
        std::string head, body;
        for (std::size_t i = s * kPerStream; i < std::min(objects.size(), (s + 1) * kPerStream); ++i) {
            head += std::to_string(i + 1) + " " + std::to_string(body.size()) + " ";
            body += objects[i] + "\n";
        }
        streamAt.push_back(std::int64_t(out.tellp()));
        const std::size_t count = std::min(objects.size(), (s + 1) * kPerStream) - s * kPerStream;
        out << objects.size() + 1 + s << " 0 obj\n<< /Type /ObjStm /N " << count << " /First " << head.size()
            << " /Length " << head.size() + body.size() << " >>\nstream\n" << head << body << "\nendstream\nendobj\n";
    }
    const std::size_t tableNumber = objects.size() + 1 + streams, size = tableNumber + 1;
    std::string rows;
    const auto row = [&rows](int type, std::uint32_t second, std::uint16_t third) {
        rows += char(type);
        for (int shift = 24; shift >= 0; shift -= 8) rows += char((second >> shift) & 0xFF);
        rows += char(third >> 8);
        rows += char(third & 0xFF);
    };
    row(0, 0, 0xFFFF);
    for (std::size_t i = 0; i < objects.size(); ++i)
        row(2, std::uint32_t(objects.size() + 1 + i / kPerStream), std::uint16_t(i % kPerStream));
    for (const std::int64_t at : streamAt) row(1, std::uint32_t(at), 0);
    const std::int64_t tableAt = out.tellp();
    row(1, std::uint32_t(tableAt), 0);
    out << tableNumber << " 0 obj\n<< /Type /XRef /Size " << size << " /W [1 4 2] /Root 1 0 R /Length " << rows.size()
        << " >>\nstream\n" << rows << "\nendstream\nendobj\n";
    out << "startxref\n" << tableAt << "\n%%EOF\n";
    return file;
}

// The objects of a document whose page tree holds pages pages under one node, or, with depth,
// one page below a chain of depth nodes, each the only one below the one above.
inline std::vector<std::string> FlatPageTree(int pages) {
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(i + 3) + " 0 R ";
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>"};
    for (int i = 0; i < pages; ++i) objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
    return objects;
}
inline std::vector<std::string> DeepPageTree(int depth) {
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    for (int i = 0; i < depth; ++i)
        objects.push_back("<< /Type /Pages /Kids [" + std::to_string(i + 3) + " 0 R] /Count 1 >>");
    objects.push_back("<< /Type /Page /Parent " + std::to_string(depth + 1) + " 0 R /MediaBox [0 0 595 842] >>");
    return objects;
}

// A figure of /proc/<pid>/status in KiB: "VmRSS" (held now), "VmHWM" (the most held); -1 when
// unknown.
inline long ProcessMemory(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return -1;
}

}  // namespace qv
