// A manual far larger than the real one, for the viewer's tests and its bench: a valid PDF of one
// page that also holds a stream no page uses, written sparse, so that a file of a gigabyte takes
// next to no room on the disc. And what a process holds of memory, as the system counts it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/types.h>

namespace qv {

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
    for (const std::int64_t offset : offsets) {
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(offset));
        out << entry;
    }
    out << "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" << table << "\n%%EOF\n";
    return file;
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
